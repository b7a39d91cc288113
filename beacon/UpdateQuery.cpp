/*
 * Builds the question to the update server and carries out the exchange. ParseServer and
 * ServerRoot turn the Server setting into a host, port, scheme and base. LastText and QueryPath
 * form the query, and FetchReply sends it and reads the reply. That reply is capped in size,
 * checked to be text, and trimmed to whole lines when its end cannot be told.
 */
#include "beacon/UpdateQuery.h"

#include "platform/inet/Internet.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>

namespace beacon {

ServerAddress ParseServer(const std::string& setting)
{
    ServerAddress s;
    std::string rest = setting;
    // The scheme is removed first, so that the colon found later is a port's and not the scheme's.
    if (rest.rfind("https://", 0) == 0) {
        s.https = true;
        rest = rest.substr(8);
    } else if (rest.rfind("http://", 0) == 0) {
        rest = rest.substr(7);
    }
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        s.base = rest.substr(slash);
        rest.resize(slash);
        while (!s.base.empty() && s.base.back() == '/')
            s.base.pop_back();
    }
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        const long port = std::strtol(rest.c_str() + colon + 1, nullptr, 10);
        // A port outside 1..65535, or no number at all, leaves the default port but still cuts the
        // text off the host.
        if (port > 0 && port < 65536)
            s.port = static_cast<unsigned short>(port);
        rest.resize(colon);
    }
    s.host = rest.empty() ? kDefaultServer : rest;
    return s;
}

std::string ServerRoot(const ServerAddress& server)
{
    std::string root = server.https ? "https://" : "http://";
    root += server.host;
    // Port 0 is left out, so the URL uses the scheme's default port.
    if (server.port)
        root += ":" + std::to_string(server.port);
    return root + server.base;
}

std::string LastText(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    // Nothing is zero-padded, so seven minutes prints as 7, not 07.
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return text;
}

std::string QueryPath(const std::string& serial, const std::string& last)
{
    // Last contains spaces and colons, hence the encoding of both values.
    return "engupdate.aspx?ID=&CODE=&Serial=" + qlinet::PercentEncode(serial) + "&Last=" + qlinet::PercentEncode(last);
}

std::string DownloadPageUrl(const ServerAddress& server, const std::string& itemId, const std::string& serial)
{
    return ServerRoot(server) + "/EngDL.aspx?ID=" + qlinet::PercentEncode(itemId) +
           "&Serial=" + qlinet::PercentEncode(serial);
}

std::time_t AllUpdatesTime()
{
    std::tm tm{};
    tm.tm_year = 2004 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

namespace {

// A list is lines of text: a control byte other than a tab or a line end
// (a NUL above all, which would end the reply early) means binary data.
bool IsText(const std::string& body)
{
    for (const char c : body) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\r' && u != '\n')
            return false;
    }
    return true;
}

} // namespace

ReplyFetch FetchReply(const ServerAddress& server, const std::string& path, const std::function<bool()>& cancel)
{
    ReplyFetch out;
    CInternetSession session("QuilloBeacon");
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kQueryTimeoutMs);
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kQueryTimeoutMs);
    session.SetCancelCheck(cancel);
    try {
        std::unique_ptr<CHttpConnection> conn(session.GetHttpConnection(server.host.c_str(), server.port));
        const std::string object = server.base + "/" + path;
        std::unique_ptr<CHttpFile> file(conn->OpenRequest("GET", object.c_str(), nullptr, 1, nullptr, nullptr,
                                                          INTERNET_FLAG_EXISTING_CONNECT |
                                                              (server.https ? INTERNET_FLAG_SECURE : 0)));
        file->SendRequest();
        if (file->WasCancelled()) {
            out.result = ReplyFetch::kCancelled;
            return out;
        }
        DWORD status = 0;
        file->QueryInfoStatusCode(status);
        if (status != HTTP_STATUS_OK) {
            // The result keeps its kInternetFailure default, so a non-200 status is shown as an
            // internet failure.
            out.failureText = file->StatusLine().empty() ? "HTTP " + std::to_string(status) : file->StatusLine();
            return out;
        }
        // Nothing was asked to be compressed: such a body can not be read.
        std::string encoding;
        if (file->QueryInfo(HTTP_QUERY_CONTENT_ENCODING, encoding) && strcasecmp(encoding.c_str(), "identity") != 0) {
            out.result = ReplyFetch::kNotAList;
            out.failureText = "The update server's reply can not be read: it is compressed (" + encoding +
                              "), which was not asked for.";
            return out;
        }
        char buf[4096];
        // Reading stops as soon as the body passes the capacity, so at most one buffer beyond it
        // is ever held.
        while (UINT n = file->Read(buf, sizeof buf)) {
            out.body.append(buf, n);
            if (out.body.size() > kReplyCapacity) {
                out.body.clear();
                out.result = ReplyFetch::kTooLarge;
                out.failureText = "The update server's reply is too large: more than 99,999 bytes.";
                return out;
            }
        }
        // A cancel noticed during reading discards what arrived.
        if (file->WasCancelled()) {
            out.body.clear();
            out.result = ReplyFetch::kCancelled;
            return out;
        }
        if (!IsText(out.body)) {
            out.body.clear();
            out.result = ReplyFetch::kNotAList;
            out.failureText = "The update server's reply can not be read: it is not text.";
            return out;
        }
        out.result = ReplyFetch::kReply;
        // Without an announced length a body can only be known whole by its line end; "a\r\nbc"
        // becomes "a\r\n" and the reply is marked cut.
        if (!file->LengthAnnounced() && !out.body.empty() && out.body.back() != '\n' && out.body.back() != '\r') {
            out.body.resize(out.body.find_last_of("\r\n") + 1);  // npos + 1: nothing was whole
            out.cut = true;
        }
    } catch (const CInternetException& e) {
        // Any exception from the session, connection or reading ends the exchange as an internet
        // failure with the session's message.
        out.body.clear();
        out.failureText = e.Message();
        out.result = ReplyFetch::kInternetFailure;
    }
    return out;
}

} // namespace beacon
