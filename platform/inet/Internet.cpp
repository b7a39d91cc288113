/*
 * Fetches http and https addresses with libcurl's multi interface, driven step by step on the
 * caller's thread, and also computes SHA-256 hex digests and percent-encodes query values. A
 * Transfer owns one easy and one multi handle. Its callbacks append body bytes to a pending buffer
 * and record the final answer's status line, content encoding and whether a length was announced.
 * SendRequest adds the easy handle and drives until the final head arrives or the transfer ends.
 * Read then drives until enough bytes are buffered or the transfer finishes. The cancel check is
 * asked both between polls in Drive and from libcurl's progress callback.
 */
#include "platform/inet/Internet.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace qlinet {

namespace {

constexpr long kMaxRedirects = 5;
// Each Drive waits at most this long on the sockets, so the cancel check is asked again within
// about 50 ms even when nothing arrives.
constexpr int kPollMs = 50;

// Runs curl_global_init once for the process, whichever thread calls first; both the session
// constructor and every new transfer call it.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Each byte gives two lower-case digits, high nibble first: 0xA5 gives "a5", so a 32-byte SHA-256
// digest gives 64 characters.
std::string ToHex(const unsigned char* bytes, unsigned int len)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

}  // namespace

// State shared between libcurl's callbacks and the CHttpFile methods that drive the transfer; the
// callbacks receive a raw pointer to it, so it lives on the heap and is only ever moved by its
// unique_ptr.
struct Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    // Whether the easy handle is in the multi handle; the destructor removes it only in that case,
    // before freeing either handle.
    bool added = false;
    // Body bytes received but not yet read; pendingPos is the read offset into it and never passes
    // its size.
    std::string pending;
    std::size_t pendingPos = 0;
    // Ends SendRequest's wait: set by the final head, by the first body byte, or when the transfer
    // finishes.
    bool headDone = false;
    // Lets SendRequest tell a failure before any answer, which it throws, from one after, which
    // Read reports.
    bool answered = false;  // the answer's head arrived
    // Set when libcurl reports completion or a cancel is seen; Drive does nothing once it is set.
    bool finished = false;
    bool cancelled = false;
    bool lengthAnnounced = false;  // the answer's head gave its length or chunks
    CURLcode result = CURLE_OK;
    std::string statusLine;
    long status = 0;
    bool hasContentEncoding = false;
    std::string contentEncoding;
    std::function<bool()> cancel;
    // libcurl writes its failure text here; Throw prefers it to the generic text for the code.
    char errbuf[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        if (multi && easy && added)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }

    // Sticky: once the check returns true, it is never asked again and the transfer stays
    // cancelled.
    bool CancelAsked()
    {
        if (!cancelled && cancel && cancel())
            cancelled = true;
        return cancelled;
    }

    // libcurl's write callback. Body bytes mean the head is past, so both head flags are set. When
    // every earlier byte has been read, the buffer is emptied before appending, so it does not
    // grow while reads keep up; e.g. 10 bytes held with pendingPos 10 are dropped and the new
    // bytes start at 0. Returning the full count accepts all of the data.
    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->headDone = t->answered = true;
        if (t->pendingPos && t->pendingPos == t->pending.size()) {
            t->pending.clear();
            t->pendingPos = 0;
        }
        t->pending.append(data, size * count);
        return size * count;
    }

    // Called for each head line of every answer, including redirects and interim answers.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // A new status line starts a new answer, so the fields taken from the previous answer's
        // head are reset and only the final answer's values remain.
        if (line.rfind("HTTP/", 0) == 0) {
            t->statusLine = line;
            t->lengthAnnounced = false;
            t->hasContentEncoding = false;
            t->contentEncoding.clear();
        } else if (!strncasecmp(line.c_str(), "content-encoding:", 17)) {
            // Trims blanks around the value: "Content-Encoding:  gzip " has b 19 and e 22, giving
            // "gzip"; a value of only blanks gives an empty string, but one that still counts as
            // present.
            const std::size_t b = line.find_first_not_of(" \t", 17);
            const std::size_t e = line.find_last_not_of(" \t");
            t->hasContentEncoding = true;
            t->contentEncoding = b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
        } else if (!strncasecmp(line.c_str(), "content-length:", 15) ||
                   (!strncasecmp(line.c_str(), "transfer-encoding:", 18) && strcasestr(line.c_str(), "chunked"))) {
            // Either a Content-Length or a Transfer-Encoding containing "chunked" tells where the
            // body ends.
            t->lengthAnnounced = true;
        } else if (line.empty()) {
            // The blank line ends a head. With codes 100 or 302 the wait goes on; codes 200, 404
            // or 500 mark the answer's head as arrived.
            long code = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
            // A redirect's or an interim answer's head is not the answer's.
            if (code >= 200 && (code < 300 || code >= 400))
                t->headDone = t->answered = true;
        }
        return size * count;
    }

    // Returning nonzero makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which Drive then
    // treats as a cancel, not a failure.
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*>(self)->CancelAsked() ? 1 : 0;
    }

    // One round of the transfer: work, then wait for the socket a little.
    void Drive()
    {
        // Checks for a cancel before doing any more work, so a stop takes effect without another
        // network round.
        if (finished)
            return;
        if (CancelAsked()) {
            finished = true;
            return;
        }
        int running = 0;
        // Does whatever socket work is ready without waiting; the completion messages are read
        // just after.
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                finished = true;
                result = msg->data.result;
            }
        }
        // headDone is forced so that SendRequest's loop ends even when the transfer failed before
        // any head.
        if (finished) {
            headDone = true;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            // The abort came from the cancel check itself, so it is not reported as an error.
            if (result == CURLE_ABORTED_BY_CALLBACK && cancelled)
                result = CURLE_OK;
            return;
        }
        // Waits for socket activity, or at most kPollMs, before the caller's next round.
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }

    // Cancelled transfers never count as failed, whatever libcurl reported.
    bool Failed() const { return finished && !cancelled && result != CURLE_OK; }

    [[noreturn]] void Throw() const
    {
        std::string text = errbuf[0] ? errbuf : curl_easy_strerror(result);
        // The CURLcode itself becomes the exception's error number.
        throw CInternetException(static_cast<DWORD>(result), text);
    }
};

namespace {

// Builds and configures the handles from the session's settings at this moment; the easy handle is
// added to the multi handle only by SendRequest.
std::unique_ptr<Transfer> MakeTransfer(const std::string& url, const CInternetSession& session)
{
    GlobalInit();
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    t->multi = curl_multi_init();
    if (!t->easy || !t->multi)
        throw CInternetException(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    CURL* e = t->easy;
    // The scheme test is a case-sensitive prefix match, the same one OpenURL applies.
    const bool https = url.rfind("https://", 0) == 0;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    // Keeps libcurl from using signals for its time-outs, as it is driven from ordinary threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Once secure, stay secure.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(session.ConnectTimeoutMs()));
    // Under 1 byte per second for LOW_SPEED_TIME seconds fails the transfer: a receive time-out of
    // 30000 ms gives 30 s, one of 1500 ms gives 1 s.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The library counts whole seconds; a stall is never shorter than one.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(session.ReceiveTimeoutMs() / 1000)));
    if (!session.Agent().empty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, session.Agent().c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // The progress callback runs only with NOPROGRESS off; it is what lets a cancel interrupt
    // libcurl during a transfer.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    // The session's check is copied now; a later SetCancelCheck on the session does not reach this
    // transfer, though CHttpFile::SetCancelCheck does.
    t->cancel = session.CancelCheck();
    return t;
}

}  // namespace

// One-shot digest of a buffer; returns an empty string when OpenSSL fails.
std::string Sha256Hex(const void* data, std::size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(data, size, digest, &len, EVP_sha256(), nullptr))
        return {};
    return ToHex(digest, len);
}

// Hashes the file in 64 KiB reads. A short read ends the loop, and ferror separates the end of the
// file from a read error. An empty file yields the digest of no data. Any failure, including a
// missing context, gives an empty string.
std::string Sha256OfFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    char buf[65536];
    while (ok) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        if (n && !EVP_DigestUpdate(ctx, buf, n))
            ok = false;
        if (n < sizeof buf) {
            ok = ok && !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    return ok ? ToHex(digest, len) : std::string();
}

// Each byte outside the kept set becomes %XX in upper-case hex: a space gives %20, and the UTF-8
// "é" gives %C3%A9.
std::string PercentEncode(const std::string& value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace qlinet

using qlinet::Transfer;

// Copies at most nMaxError - 1 bytes and always terminates: a 10-character message with nMaxError
// 4 gives its first 3 characters. The help context is always 0. Nothing is written when there is
// no buffer or its size is 0.
BOOL CInternetException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || !nMaxError)
        return FALSE;
    const std::size_t n = std::min<std::size_t>(m_message.size(), nMaxError - 1);
    std::memcpy(lpszError, m_message.data(), n);
    lpszError[n] = '\0';
    return TRUE;
}

CHttpFile::CHttpFile(std::unique_ptr<Transfer> transfer) : m_transfer(std::move(transfer)) {}

CHttpFile::~CHttpFile() = default;

// Can be called again: the handle is added once, and a later call only drives until the head.
// Returns FALSE only when the cancel check stopped the transfer.
BOOL CHttpFile::SendRequest()
{
    Transfer& t = *m_transfer;
    if (!t.added) {
        curl_multi_add_handle(t.multi, t.easy);
        t.added = true;
    }
    while (!t.headDone && !t.finished)
        t.Drive();
    // A body cut short after the head is the reads' to report.
    if (t.Failed() && !t.answered)
        t.Throw();
    // When the head arrived before the transfer finished, Drive has not read the code yet.
    if (!t.status)
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
    return !t.cancelled;
}

// Sends the request first when nobody did, so it can throw as SendRequest does. A failure is
// thrown only once no buffered bytes remain: with 100 bytes held and nCount 4096, this returns 100
// and the next call throws. After a cancel, it returns what is buffered and then 0.
UINT CHttpFile::Read(void* lpBuf, UINT nCount)
{
    if (!m_transfer)
        return 0;
    Transfer& t = *m_transfer;
    if (!t.added)
        SendRequest();
    // pendingPos never passes the buffer's size, so the unsigned difference cannot wrap.
    while (t.pending.size() - t.pendingPos < nCount && !t.finished)
        t.Drive();
    const std::size_t avail = t.pending.size() - t.pendingPos;
    if (!avail && t.Failed())
        t.Throw();
    const std::size_t n = std::min<std::size_t>(avail, nCount);
    if (n)
        std::memcpy(lpBuf, t.pending.data() + t.pendingPos, n);
    t.pendingPos += n;
    return static_cast<UINT>(n);
}

// Returns FALSE while no answer has given a code, which libcurl reports as 0.
BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const
{
    if (!m_transfer)
        return FALSE;
    long code = m_transfer->status;
    if (!code)
        curl_easy_getinfo(m_transfer->easy, CURLINFO_RESPONSE_CODE, &code);
    dwStatusCode = static_cast<DWORD>(code);
    return code != 0;
}

// Only the content encoding is kept; any other level returns FALSE.
BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, std::string& value) const
{
    if (!m_transfer || dwInfoLevel != HTTP_QUERY_CONTENT_ENCODING || !m_transfer->hasContentEncoding)
        return FALSE;
    value = m_transfer->contentEncoding;
    return TRUE;
}

std::string CHttpFile::StatusLine() const { return m_transfer ? m_transfer->statusLine : std::string(); }

// Also requires every buffered byte to have been read, not just received.
bool CHttpFile::IsComplete() const
{
    return m_transfer && m_transfer->finished && !m_transfer->cancelled && m_transfer->result == CURLE_OK &&
           m_transfer->pendingPos == m_transfer->pending.size();
}

bool CHttpFile::LengthAnnounced() const { return m_transfer && m_transfer->lengthAnnounced; }

void CHttpFile::SetCancelCheck(std::function<bool()> check)
{
    if (m_transfer)
        m_transfer->cancel = std::move(check);
}

bool CHttpFile::WasCancelled() const { return m_transfer && m_transfer->cancelled; }

// Frees the handles; afterwards the queries return FALSE or empty values and Read returns 0.
void CHttpFile::Close() { m_transfer.reset(); }

CHttpFile* CHttpConnection::OpenRequest(const char* pstrVerb, const char* pstrObjectName, const char*, std::uintptr_t,
                                        const char**, const char*, DWORD dwFlags)
{
    const bool https = dwFlags & INTERNET_FLAG_SECURE;
    std::string url = https ? "https://" : "http://";
    url += m_server;
    const INTERNET_PORT defaultPort = https ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (m_port != INTERNET_INVALID_PORT_NUMBER && m_port != defaultPort)
        url += ":" + std::to_string(m_port);
    const std::string object = pstrObjectName ? pstrObjectName : "";
    if (object.empty() || object[0] != '/')
        url += '/';
    url += object;
    auto t = qlinet::MakeTransfer(url, *m_session);
    // GET is libcurl's default; any other verb is sent as a custom request string.
    if (pstrVerb && std::strcmp(pstrVerb, "GET") != 0)
        curl_easy_setopt(t->easy, CURLOPT_CUSTOMREQUEST, pstrVerb);
    return new CHttpFile(std::move(t));
}

// Only the agent is used; the access type, proxy arguments and flags are ignored.
CInternetSession::CInternetSession(const char* pstrAgent, std::uintptr_t, DWORD, const char*, const char*, DWORD)
    : m_agent(pstrAgent ? pstrAgent : "")
{
    qlinet::GlobalInit();
}

CInternetSession::~CInternetSession() = default;

// Values reach only the transfers made after the call; any other option returns FALSE.
BOOL CInternetSession::SetOption(DWORD dwOption, DWORD dwValue)
{
    if (dwOption == INTERNET_OPTION_CONNECT_TIMEOUT)
        m_connectTimeoutMs = dwValue;
    else if (dwOption == INTERNET_OPTION_RECEIVE_TIMEOUT)
        m_receiveTimeoutMs = dwValue;
    else
        return FALSE;
    return TRUE;
}

// The connection keeps a pointer to this session and reads its settings when each request is
// opened; a null server becomes an empty string.
CHttpConnection* CInternetSession::GetHttpConnection(const char* pstrServer, INTERNET_PORT nPort, const char*,
                                                     const char*)
{
    return new CHttpConnection(this, pstrServer ? pstrServer : "", nPort);
}

CHttpFile* CInternetSession::OpenURL(const char* pstrURL, std::uintptr_t, DWORD, const char*, DWORD)
{
    const std::string url = pstrURL ? pstrURL : "";
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        throw CInternetException(CURLE_UNSUPPORTED_PROTOCOL, "The URL does not use a recognized protocol");
    // The unique_ptr frees the file if SendRequest throws; ownership passes to the caller only
    // after it returns.
    std::unique_ptr<CHttpFile> file(new CHttpFile(qlinet::MakeTransfer(url, *this)));
    file->SendRequest();
    return file.release();
}
