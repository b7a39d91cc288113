/*
 * Lets windows in separate processes running this layer exchange messages over Unix sockets.
 * PublishWindow gives each titled top-level window a QLocalServer and a `.info` record in a folder
 * private to the user, and WithdrawWindow removes both. On the GUI thread, Accept and Drain decode
 * the incoming frames, replay them on the window through Deliver and write a Reply frame back.
 * Senders on any thread turn a handle into a Target with Resolve, either a proxy from
 * FindWindowOfOtherProcess or a bare handle value matched against the records. Exchange then
 * writes one frame and, for sends, blocks until the reply arrives. Only messages accepted by
 * TravelsBetweenProcesses cross; every other message is answered locally with 0 or FALSE.
 */
#include "platform/afx/Ipc.h"

#include "platform/afx/IpcWire.h"
#include "platform/afx/WndRecord.h"
#include "platform/win/Folders.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qlafx {

namespace {

using ipc::Frame;
using ipc::Kind;

// Returns the shared folder with a trailing '/', creating it with mode 0700 when absent. It is
// accepted only when lstat, which does not follow links, shows a directory owned by the effective
// user. Otherwise it returns the empty string, and each caller then gives up without publishing or
// scanning.
std::string folder()
{
    const std::string base = qlwin::RuntimeFolder();
    if (base.empty())
        return {};
    struct stat st {};
    const std::string path = base + "quillo-windows";
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    return path + '/';
}

// Lowercase hex with no prefix: handle 0x10020 gives "10020".
std::string handleText(std::uint64_t handle)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(handle));
    return buf;
}

// A missing or unreadable file yields an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a sibling ".tmp" file and renames it over the target, so a scanner reads either the old
// record or the new one, never a partly written one. The ".tmp" name does not end in ".info", so
// OtherWindows skips it.
bool writeReplacing(const std::string& path, const std::string& bytes)
{
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush())
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Resolves the process's executable through /proc. The result is empty when the link cannot be
// read, for example when the process has ended. readlink writes no terminator, so the string is
// built from the returned length n.
std::string exeOf(long pid)
{
    char buf[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// ---- the receiving side (GUI thread) ----

struct Connection {
    // Received bytes that do not yet form a whole frame.
    std::string buffer;
    // Set while Drain loops, so a nested call made during a handler only appends to the buffer and
    // returns.
    bool busy = false;
};

// One per published window: its listening server and the two file names that withdrawal removes.
struct Published {
    QLocalServer* server = nullptr;
    std::string socketPath;
    std::string infoPath;
};

// Allocated once and never freed, so the aboutToQuit handler can still use it late in shutdown.
std::map<HWND, Published>& ThePublished()
{
    static auto* instance = new std::map<HWND, Published>;
    return *instance;
}

// Replays a received frame on the local window, and returns 0 without dispatching when the message
// is not allowed across processes. For a post, the reply carries PostMessage's BOOL.
LRESULT Deliver(HWND hwnd, const Frame& f)
{
    if (!TravelsBetweenProcesses(f.message))
        return 0;
    if (f.kind == Kind::Post)
        return PostMessage(hwnd, f.message, static_cast<WPARAM>(f.wParam), static_cast<LPARAM>(f.lParam));
    // Rebuilds a COPYDATASTRUCT that points into the frame's own bytes. These stay alive through
    // the synchronous SendMessage. Empty data gives a null lpData.
    if (f.message == WM_COPYDATA) {
        COPYDATASTRUCT cds{static_cast<ULONG_PTR>(f.dwData), static_cast<DWORD>(f.data.size()),
                           f.data.empty() ? nullptr : const_cast<char*>(f.data.data())};
        return SendMessage(hwnd, WM_COPYDATA, static_cast<WPARAM>(f.wParam), reinterpret_cast<LPARAM>(&cds));
    }
    return SendMessage(hwnd, f.message, static_cast<WPARAM>(f.wParam), static_cast<LPARAM>(f.lParam));
}

// Handles every whole frame in the connection's buffer. A handler may run a
// nested loop that reads more into the buffer; the outer call handles it.
void Drain(QLocalSocket* socket, const std::shared_ptr<Connection>& conn, HWND hwnd)
{
    // The outer call's loop will pick up whatever a nested read appended.
    if (conn->busy)
        return;
    conn->busy = true;
    for (;;) {
        Frame f;
        size_t used = 0;
        const auto parse = ipc::DecodeFrame(reinterpret_cast<const unsigned char*>(conn->buffer.data()),
                                            conn->buffer.size(), f, used);
        // Partial frame: the bytes stay buffered until the next readyRead.
        if (parse == ipc::Parse::NeedMore)
            break;
        // A malformed frame, or a Reply arriving at the receiving side, drops the whole buffer and
        // the connection rather than trying to skip past it.
        if (parse == ipc::Parse::Bad || f.kind == Kind::Reply) {
            conn->buffer.clear();
            socket->abort();
            break;
        }
        // Removes exactly the decoded bytes; any further frames already buffered are handled on
        // the next turn of the loop.
        conn->buffer.erase(0, used);
        Frame reply;
        reply.kind = Kind::Reply;
        reply.message = f.message;
        // Every Send and Post gets a reply, with the result in lParam. A poster has already
        // disconnected and never reads it.
        reply.lParam = static_cast<std::uint64_t>(Deliver(hwnd, f));
        // A handler may have closed the connection, and then no reply is written.
        if (socket->state() == QLocalSocket::ConnectedState) {
            const std::string bytes = ipc::EncodeFrame(reply);
            socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
            socket->flush();
        }
    }
    conn->busy = false;
}

// Takes every queued connection. Each one gets its own Connection, held by the readyRead lambda.
void Accept(QLocalServer* server, HWND hwnd)
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        auto conn = std::make_shared<Connection>();
        const auto read = [socket, conn, hwnd] {
            const QByteArray bytes = socket->readAll();
            conn->buffer.append(bytes.constData(), static_cast<size_t>(bytes.size()));
            Drain(socket, conn, hwnd);
        };
        // The socket is the lambda's context object, so when deleteLater destroys the socket the
        // lambda and its Connection go too.
        QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before the signal was connected are read at once.
        if (socket->bytesAvailable() > 0)
            read();
        // A poster may have written and gone before the connection was taken.
        if (socket->state() == QLocalSocket::UnconnectedState)
            socket->deleteLater();
    }
}

// ---- the sending side (any thread) ----

struct Target {
    // How to reach a remote window: its server's socket path and the handle value the window has
    // in its own process.
    std::string socketPath;
    std::uint64_t handle = 0;
};

// Guards g_nextProxy and TheProxies, because senders may run on any thread.
std::mutex g_proxyLock;
// Grows by 16 for each new proxy; no proxy is ever removed.
std::uintptr_t g_nextProxy = 0;
// Handles given out for other processes' windows; far above any local serial.
std::map<HWND, Target>& TheProxies()
{
    static auto* instance = new std::map<HWND, Target>;
    return *instance;
}

// Keeps one proxy per socket path, so repeated lookups of the same window return equal HWNDs. The
// values run 0x70000010, 0x70000020, and so on.
HWND ProxyFor(const Target& target)
{
    std::lock_guard lock(g_proxyLock);
    for (const auto& [h, t] : TheProxies())
        if (t.socketPath == target.socketPath)
            return h;
    g_nextProxy += 16;
    const auto h = reinterpret_cast<HWND>(std::uintptr_t{0x70000000} + g_nextProxy);
    TheProxies()[h] = target;
    return h;
}

// Whether a server still listens there (a record may outlive its process
// when the process id has been given to another one).
bool Listening(const std::string& path)
{
    sockaddr_un addr{};
    // sun_path must also hold the terminator copied below, so a path of its full size or longer is
    // refused.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Connects and closes at once. Only a successful connect counts as listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// One record of another process: the pid parsed from the file name, the socket path and the
// decoded window info.
struct Entry {
    long pid = 0;
    std::string socketPath;
    ipc::WindowInfo info;
};

// The windows other live processes published; records of ended processes
// are cleared away on the way.
std::vector<Entry> OtherWindows()
{
    std::vector<Entry> out;
    const std::string dirPath = folder();
    if (dirPath.empty())
        return out;
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(dirPath.c_str())) {
        while (const dirent* e = ::readdir(dir))
            names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    // Sorted, so scans visit records in a fixed lexical order, for example "1234-10020.info"
    // before "987-10010.info". The first match in FindWindowOfOtherProcess follows this order.
    std::sort(names.begin(), names.end());
    const long self = ::getpid();
    for (const std::string& name : names) {
        // Keeps only names ending in ".info" with something before the suffix. This skips ".",
        // "..", the socket files and ".tmp" files.
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".info") != 0)
            continue;
        char* end = nullptr;
        // The name must start with a positive decimal pid followed by '-'. Records of this process
        // are skipped.
        const long pid = std::strtol(name.c_str(), &end, 10);
        if (pid <= 0 || *end != '-' || pid == self)
            continue;
        Entry entry;
        entry.pid = pid;
        entry.socketPath = dirPath + name.substr(0, name.size() - 5);
        // Signal 0 only probes the process. ESRCH means there is no such process, so both of its
        // files are removed. Other errors, such as EPERM, keep the entry.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlink((dirPath + name).c_str());
            ::unlink(entry.socketPath.c_str());
            continue;
        }
        const std::string bytes = readAll(dirPath + name);
        // A record that fails to decode is skipped but left on disk.
        if (ipc::DecodeWindowInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), entry.info))
            out.push_back(std::move(entry));
    }
    return out;
}

// Byte-wise comparison through tolower; class names are matched this way, while titles must match
// exactly.
bool equalNoCase(const std::string& a, const char* b)
{
    const std::string bb = b;
    return a.size() == bb.size() && std::equal(a.begin(), a.end(), bb.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Proxy handles resolve straight from TheProxies. Any other value is looked up among the published
// records of other processes.
std::optional<Target> Resolve(HWND hwnd)
{
    {
        std::lock_guard lock(g_proxyLock);
        const auto it = TheProxies().find(hwnd);
        if (it != TheProxies().end())
            return it->second;
    }
    // For example, 0x10020 passes the shape test below, while 0x10018 and 0x10000 do not.
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd));
    // Window handles of every copy of the layer have this shape; other values
    // (NULL, HWND_TOPMOST...) are no window anywhere.
    if (value < 0x10010 || (value - 0x10000) % 16 != 0 || IsHandleOfThisProcess(hwnd))
        return std::nullopt;
    // A bare handle value of another process: only a copy of this program
    // is trusted with it, since other programs number their windows alike.
    const std::string self = exeOf(::getpid());
    // Both executable paths must be readable and equal. An empty path for this process refuses
    // every match.
    for (const Entry& e : OtherWindows())
        if (e.info.handle == value && !self.empty() && exeOf(e.pid) == self)
            return Target{e.socketPath, value};
    return std::nullopt;
}

// Sends one frame; with wait, returns the reply's result.
std::optional<LRESULT> Exchange(const Target& target, const Frame& frame, bool wait)
{
    // Opens a new connection for each message and waits up to 10 seconds for it to connect.
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(target.socketPath));
    if (!socket.waitForConnected(10000))
        return std::nullopt;
    const std::string bytes = ipc::EncodeFrame(frame);
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Every byte is written out before a post disconnects, so closing the socket cannot drop part
    // of the frame.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(-1))
            return std::nullopt;
    // A post counts as sent once it is written; its reply is never read.
    if (!wait) {
        socket.disconnectFromServer();
        return 1;
    }
    // As SendMessage on Windows: no time limit while the receiver lives.
    std::string buffer;
    // Reads until one whole frame decodes. A closed connection, a bad frame or a frame other than
    // a Reply gives nullopt, which SendToOtherProcess reports as not delivered.
    for (;;) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(-1))
            return std::nullopt;
        const QByteArray chunk = socket.readAll();
        buffer.append(chunk.constData(), static_cast<size_t>(chunk.size()));
        Frame reply;
        size_t used = 0;
        const auto parse =
            ipc::DecodeFrame(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size(), reply, used);
        if (parse == ipc::Parse::Bad)
            return std::nullopt;
        if (parse == ipc::Parse::Ok)
            return reply.kind == Kind::Reply ? std::optional<LRESULT>(static_cast<LRESULT>(reply.lParam))
                                             : std::nullopt;
    }
}

// lParam travels as a plain 64-bit value; for WM_COPYDATA, SendToOtherProcess zeroes it and sends
// the block itself instead.
Frame MakeFrame(Kind kind, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Frame f;
    f.kind = kind;
    f.message = msg;
    f.wParam = wParam;
    f.lParam = static_cast<std::uint64_t>(lParam);
    return f;
}

} // namespace

// Only live, non-child windows that have a title are published; in any other state an earlier
// publication is withdrawn. Calling it again after a style or text change therefore keeps the
// record current.
void PublishWindow(HWND hwnd)
{
    auto rec = Record(hwnd);
    if (!rec || !rec->alive || rec->destroying || (rec->style & WS_CHILD) || rec->text.empty()) {
        WithdrawWindow(hwnd);
        return;
    }
    // A program that was killed left its windows' files behind: the first
    // window of every start clears those of processes that are gone.
    static bool cleared = false;
    // Runs the sweep once per process. OtherWindows deletes the files of ended processes as it
    // scans, and its result is discarded.
    if (!std::exchange(cleared, true))
        (void)OtherWindows();
    auto& all = ThePublished();
    static bool watchingQuit = false;
    // Connected once, and only after an application object exists; until then later calls keep
    // trying.
    if (!watchingQuit && QCoreApplication::instance()) {
        watchingQuit = true;
        // Programs often end with their windows still up: their records go too.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            // Each WithdrawWindow call erases one entry, so the loop ends.
            while (!ThePublished().empty())
                WithdrawWindow(ThePublished().begin()->first);
        });
    }
    auto it = all.find(hwnd);
    if (it == all.end()) {
        const std::string dir = folder();
        if (dir.empty())
            return;
        const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd));
        Published p;
        // Names the socket "<pid>-<hex handle>", for example "1234-10020", with the .info file
        // beside it. OtherWindows parses the pid back from this name.
        p.socketPath = dir + std::to_string(::getpid()) + '-' + handleText(value);
        p.infoPath = p.socketPath + ".info";
        p.server = new QLocalServer;
        p.server->setSocketOptions(QLocalServer::UserAccessOption);
        // Removes a leftover socket file with the same name, which would otherwise make listen
        // fail.
        QLocalServer::removeServer(QString::fromStdString(p.socketPath));
        if (!p.server->listen(QString::fromStdString(p.socketPath))) {
            delete p.server;
            return;
        }
        QLocalServer* server = p.server;
        // The server is the context object, so deleting it disconnects the lambda.
        QObject::connect(server, &QLocalServer::newConnection, server, [server, hwnd] { Accept(server, hwnd); });
        it = all.emplace(hwnd, p).first;
    }
    // Written on every call, also for a window already published, so a changed title or class
    // reaches the record.
    const ipc::WindowInfo info{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd)), rec->className,
                               rec->text};
    writeReplacing(it->second.infoPath, ipc::EncodeWindowInfo(info));
}

void WithdrawWindow(HWND hwnd)
{
    // Does nothing for a window that was never published.
    auto& all = ThePublished();
    const auto it = all.find(hwnd);
    if (it == all.end())
        return;
    ::unlink(it->second.infoPath.c_str());
    // Later: this may run inside one of the server's own connections.
    it->second.server->close();
    it->second.server->deleteLater();
    ::unlink(it->second.socketPath.c_str());
    all.erase(it);
}

// A null className or windowName matches anything. The first live match in file-name order wins,
// and sockets that no longer listen are cleaned up as they are found.
HWND FindWindowOfOtherProcess(LPCSTR className, LPCSTR windowName)
{
    for (const Entry& e : OtherWindows()) {
        if (className && !equalNoCase(e.info.className, className))
            continue;
        if (windowName && e.info.title != windowName)
            continue;
        if (!Listening(e.socketPath)) {
            // Left by a process that ended without closing its windows.
            ::unlink((e.socketPath + ".info").c_str());
            ::unlink(e.socketPath.c_str());
            continue;
        }
        // Returns a proxy handle rather than the remote value, so later sends resolve through
        // TheProxies.
        return ProxyFor(Target{e.socketPath, e.info.handle});
    }
    return nullptr;
}

// The only messages forwarded to other processes; for WM_COPYDATA the data block is copied into
// the frame.
bool TravelsBetweenProcesses(UINT msg)
{
    return msg == WM_NULL || msg == WM_CLOSE || msg == WM_COPYDATA || msg >= WM_USER;
}

// Also probes the socket, so a record whose process no longer listens does not count as a window.
bool IsWindowOfOtherProcess(HWND hwnd)
{
    const auto target = Resolve(hwnd);
    return target && Listening(target->socketPath);
}

// delivered stays false for a refused message, an unknown window or a lost reply; all three return
// 0.
LRESULT SendToOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* delivered)
{
    if (delivered)
        *delivered = false;
    if (!TravelsBetweenProcesses(msg))
        return 0;
    const auto target = Resolve(hwnd);
    if (!target)
        return 0;
    Frame f = MakeFrame(Kind::Send, msg, wParam, lParam);
    if (msg == WM_COPYDATA) {
        // The block travels; the pointer stays behind.
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The receiver cannot use this process's pointer, so the frame carries dwData and a copy
        // of the cbData bytes instead.
        f.lParam = 0;
        if (cds) {
            f.dwData = cds->dwData;
            if (cds->cbData && cds->lpData)
                f.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        }
    }
    const auto result = Exchange(*target, f, true);
    if (delivered)
        *delivered = result.has_value();
    return result.value_or(0);
}

// TRUE means only that the frame was fully written; whether the receiver handled it is not known.
BOOL PostToOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A posted WM_COPYDATA would outlive its block; Windows refuses it too.
    if (msg == WM_COPYDATA || !TravelsBetweenProcesses(msg))
        return FALSE;
    const auto target = Resolve(hwnd);
    if (!target)
        return FALSE;
    return Exchange(*target, MakeFrame(Kind::Post, msg, wParam, lParam), false) ? TRUE : FALSE;
}

} // namespace qlafx
