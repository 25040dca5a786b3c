#include "mcp/remote.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "doc/json.hpp"
#include "mcp/server.hpp"
#include "mcp/tests/kit.hpp"

namespace brivok_mcp {
namespace {

using test::j;

// A stand-in for the desktop application: a TCP server on the loopback address that follows a
// script. Each connection's script lists, per request line read, the reply to send (a line feed
// is added), or none to close the connection after reading the request. The reply kDrip sends a
// space every 20 milliseconds and never ends its line; kHangUp closes the connection at once,
// without waiting for a request.
class Peer {
public:
    using Script = std::vector<std::optional<std::string>>;
    static constexpr std::string_view kDrip = "<drip>";
    static constexpr std::string_view kHangUp = "<hang-up>";

    explicit Peer(std::initializer_list<Script> connections = {}) : scripts_(connections) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listen_, 8), 0);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Peer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    int accepted() const { return accepted_; }
    int closed() const { return closed_; }

private:
    // Waits for the descriptor to be readable; false once the peer is stopping.
    bool wait(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stop_) {
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    void run() {
        for (const auto& script : scripts_) {
            if (!wait(listen_)) return;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            ++accepted_;
            std::string pending;
            bool open = true;
            for (const auto& reply : script) {
                if (reply && *reply == kHangUp) {
                    open = false;
                    break;
                }
                std::size_t lf;
                while ((lf = pending.find('\n')) == std::string::npos) {
                    char buf[4096];
                    if (!wait(fd)) break;
                    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    pending.append(buf, static_cast<std::size_t>(n));
                }
                if (lf == std::string::npos) {
                    open = false;
                    break;
                }
                {
                    std::lock_guard lock(mutex_);
                    received_.push_back(pending.substr(0, lf));
                }
                pending.erase(0, lf + 1);
                if (!reply) break;
                if (*reply == kDrip) {
                    while (!stop_ && ::send(fd, " ", 1, MSG_NOSIGNAL) == 1)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    open = false;
                    break;
                }
                const std::string out = *reply + "\n";
                (void)::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            }
            // After its script a connection stays open until the client drops it.
            if (open && script.size() > 0 && script.back()) {
                char buf[256];
                while (wait(fd) && ::recv(fd, buf, sizeof buf, 0) > 0) {
                }
            }
            ::close(fd);
            ++closed_;
        }
    }

    std::vector<Script> scripts_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> closed_{0};
    std::mutex mutex_;
    std::vector<std::string> received_;
};

TEST(Remote, RequestLinesAndIds) {
    Peer peer{{R"({"ok":true,"result":{"prompt":"Command:"}})", R"({"ok":true})"}};
    {
        auto remote = Remote::connect(peer.address());
        ASSERT_TRUE(remote) << remote.error();
        EXPECT_EQ(remote->describe(), "connected to Brivok at " + peer.address());
        EXPECT_TRUE(remote->has_ui());
        auto r = remote->call("cmdline.state", Json::object());
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ((*r)["prompt"], "Command:");
        r = remote->call("engine.execute", j(R"({"command":"line","params":{"b":1,"a":"\u00e9"}})"));
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r->is_null());
        EXPECT_EQ(remote->next_id(), 3u);
    }
    const auto got = peer.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], R"({"id":1,"method":"cmdline.state","params":{}})");
    EXPECT_EQ(got[1], "{\"id\":2,\"method\":\"engine.execute\",\"params\":{\"command\":\"line\",\"params\":{\"a\":\"\u00e9\",\"b\":1}}}");
}

TEST(Remote, LostReplyOfAChangeIsNotSentAgain) {
    Peer peer{{std::nullopt}, {R"({"ok":true})"}};
    {
        auto remote = Remote::connect(peer.address());
        ASSERT_TRUE(remote);
        auto r = remote->call("cmdline.input", j(R"({"text":"line"})"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Brivok at " + peer.address() +
                                 ": connection closed; the reply was lost, so `cmdline.input` may or may not have been "
                                 "applied. Inspect the drawing first");
        EXPECT_FALSE(remote->connected());
        // The next call reconnects and uses the next id.
        r = remote->call("cmdline.state", Json::object());
        ASSERT_TRUE(r) << r.error();
    }
    const auto got = peer.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], R"({"id":2,"method":"cmdline.state","params":{}})");
}

TEST(Remote, LostReplyOfAReadIsSentOnceMore) {
    Peer peer{{std::nullopt}, {R"({"ok":true,"result":7})"}};
    {
        auto remote = Remote::connect(peer.address());
        ASSERT_TRUE(remote);
        auto r = remote->call("cmdline.state", Json::object());
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, 7);
    }
    const auto got = peer.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], got[1]);  // the same line, the same id
    EXPECT_EQ(peer.accepted(), 2);
}

TEST(Remote, SecondLossFails) {
    Peer peer{{std::nullopt}, {std::nullopt}, {R"({"ok":true})"}};
    auto remote = Remote::connect(peer.address());
    ASSERT_TRUE(remote);
    auto r = remote->call("drawing.inspect", Json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Brivok at " + peer.address() + ": connection closed");
    EXPECT_EQ(peer.received().size(), 2u);
}

TEST(Remote, Replies) {
    struct Case {
        const char* method;
        const char* reply;
        std::optional<std::string> result;  // compact JSON
        std::string error;
    };
    const Case cases[] = {
        {"cmdline.state", R"({"ok":true})", "null", ""},
        {"cmdline.state", R"({"ok":true,"result":[1,{"b":2,"a":1}],"id":2})", R"([1,{"a":1,"b":2}])", ""},
        {"cmdline.state", R"({"ok":false})", std::nullopt, "error"},
        {"cmdline.state", R"({"ok":"yes","result":1})", std::nullopt, "error"},
        {"cmdline.state", "[1]", std::nullopt, "error"},
        {"cmdline.state", R"({"ok":false,"error":"busy","state":"other"})", std::nullopt, "busy"},
        {"app.save", R"({"ok":false,"error":"busy","state":"not-run"})", std::nullopt,
         "busy: Brivok did not start `app.save` and won't; it is safe to send again"},
        {"cmdline.input", R"({"ok":false,"error":"half","state":"may-have-run"})", std::nullopt,
         "half: `cmdline.input` may or may not have been applied. Inspect the drawing first"},
        {"cmdline.input", R"({"ok":false,"error":5,"state":"not-run"})", std::nullopt,
         "error: Brivok did not start `cmdline.input` and won't; it is safe to send again"},
    };
    Peer::Script script;
    for (const auto& c : cases) script.push_back(std::string(c.reply));
    Peer peer{script};
    auto remote = Remote::connect(peer.address());
    ASSERT_TRUE(remote);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto r = remote->call(c.method, Json::object());
        if (c.result) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(brivok_doc::json::dump(*r), *c.result);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

TEST(Remote, BadReplyKeepsTheConnection) {
    Peer peer{{"not json", R"({"ok":true,"result":1})"}};
    auto remote = Remote::connect(peer.address());
    ASSERT_TRUE(remote);
    auto r = remote->call("cmdline.input", Json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("bad reply: ", 0), 0u) << r.error();
    EXPECT_TRUE(remote->connected());
    r = remote->call("cmdline.state", Json::object());
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 1);
    EXPECT_EQ(peer.accepted(), 1);
}

// A reply naming another request shows the stream out of step: the connection is dropped
// rather than every later reply landing on the wrong call.
TEST(Remote, ReplyForAnotherRequestDropsTheConnection) {
    Peer peer{{R"({"id":5,"ok":true,"result":1})"}, {R"({"id":2,"ok":true,"result":2})"}};
    auto remote = Remote::connect(peer.address());
    ASSERT_TRUE(remote);
    auto r = remote->call("app.save", Json::object());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("the reply was lost, so `app.save` may or may not have been applied"), std::string::npos)
        << r.error();
    EXPECT_FALSE(remote->connected());
    r = remote->call("cmdline.state", Json::object());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, 2);
}

// A reply line longer than allowed, or one that is not UTF-8, loses the reply: the connection is
// dropped, a read is sent once more on a new one, and a change is reported as possibly applied.
TEST(Remote, OverlongAndUndecodableRepliesAreLost) {
    RemoteOptions options;
    options.max_reply = 64;
    const std::string overlong = R"({"ok":true,"result":")" + std::string(100, 'x') + R"("})";
    const std::string undecodable = "{\"ok\":true,\"result\":\"\xff\"}";
    for (const std::string& bad : {overlong, undecodable}) {
        SCOPED_TRACE(bad.size());
        const std::string why = bad == overlong ? "reply longer than 64 bytes" : "stream did not contain valid UTF-8";
        Peer peer{{bad}, {R"({"ok":true,"result":7})", bad}, {R"({"ok":true,"result":8})"}};
        auto remote = Remote::connect(peer.address(), options);
        ASSERT_TRUE(remote) << remote.error();
        auto r = remote->call("cmdline.state", Json::object());
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, 7);
        r = remote->call("app.save", Json::object());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Brivok at " + peer.address() + ": " + why +
                                 "; the reply was lost, so `app.save` may or may not have been applied. Inspect the "
                                 "drawing first");
        EXPECT_FALSE(remote->connected());
        r = remote->call("cmdline.state", Json::object());
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, 8);
        EXPECT_EQ(peer.received().size(), 4u);
    }
}

TEST(Remote, ConnectionFailures) {
    // A port that was just free: nobody listens there.
    std::string address;
    {
        Peer gone{};
        address = gone.address();
    }
    auto r = Remote::connect(address);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Connection refused");

    EXPECT_FALSE(Remote::connect("localhost"));
    EXPECT_FALSE(Remote::connect("127.0.0.1:99999"));

    // Connected once, then the application went away: each attempt reconnects and fails.
    std::optional<Remote> remote;
    {
        Peer peer{{}};
        address = peer.address();
        auto c = Remote::connect(address);
        ASSERT_TRUE(c);
        remote.emplace(std::move(*c));
        while (peer.accepted() == 0) std::this_thread::yield();
    }
    // The connection it closed is seen before anything is sent: the change never went out.
    for (int i = 0; i < 2; ++i) {
        auto call = remote->call("cmdline.input", Json::object());
        ASSERT_FALSE(call);
        EXPECT_EQ(call.error(), "Brivok at " + address + ": Connection refused");
    }
}

// A connection that the peer closed while it was idle (an application that restarted), or on
// which it sent a line no request asked for, is replaced before the next request goes out: the
// change is sent once, on the new connection, and its own reply is its result.
TEST(Remote, AnIdleConnectionThePeerClosedOrOverranIsReplacedBeforeSending) {
    const std::string hang_up(Peer::kHangUp);
    const std::string extra = std::string(R"({"ok":true,"result":1})") + "\n" + R"({"ok":true,"result":9})";
    for (const std::string& first : {hang_up, extra}) {
        SCOPED_TRACE(first);
        Peer::Script script{std::string(R"({"ok":true,"result":1})")};
        if (first == hang_up) {
            script.push_back(hang_up);
        } else {
            script = {extra};
        }
        Peer peer{script, {R"({"ok":true,"result":2})"}};
        auto remote = Remote::connect(peer.address());
        ASSERT_TRUE(remote) << remote.error();
        auto r = remote->call("cmdline.state", Json::object());
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, 1);
        if (first == hang_up) {
            while (peer.closed() == 0) std::this_thread::yield();
        }
        r = remote->call("cmdline.input", j(R"({"text":"line"})"));
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, 2);
        EXPECT_EQ(peer.accepted(), 2);
        const auto got = peer.received();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1], R"({"id":2,"method":"cmdline.input","params":{"text":"line"}})");
    }
}

// A peer that answers a byte at a time holds a call no longer than its deadline; the call fails
// with the time-out, and the next call connects afresh.
TEST(Remote, DeadlinePerCall) {
    using namespace std::chrono;
    const std::string drip(Peer::kDrip);
    RemoteOptions options;
    options.call_timeout = milliseconds(300);
    for (const char* method : {"cmdline.input", "cmdline.state"}) {
        SCOPED_TRACE(method);
        Peer peer{{drip}, {R"({"ok":true,"result":7})"}};
        auto remote = Remote::connect(peer.address(), options);
        ASSERT_TRUE(remote) << remote.error();
        const auto start = steady_clock::now();
        auto r = remote->call(method, Json::object());
        const auto took = steady_clock::now() - start;
        ASSERT_FALSE(r);
        EXPECT_GE(took, milliseconds(300));
        EXPECT_LT(took, seconds(5));
        const std::string at = "Brivok at " + peer.address() + ": no reply within 0.3 seconds";
        if (std::string_view(method) == "cmdline.input") {
            EXPECT_EQ(r.error(), at + "; the reply was lost, so `cmdline.input` may or may not have been applied. "
                                      "Inspect the drawing first");
        } else {
            EXPECT_EQ(r.error(), at);  // a read, but the deadline leaves no room for a second attempt
        }
        EXPECT_FALSE(remote->connected());
        r = remote->call("cmdline.state", Json::object());
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, 7);
        EXPECT_EQ(peer.accepted(), 2);
    }
}

TEST(Remote, ServerListsFourteenTools) {
    Peer peer{{R"({"ok":true,"result":{"height":1,"pngBase64":"AAAA","width":1}})"}};
    auto remote = Remote::connect(peer.address());
    ASSERT_TRUE(remote);
    Server server(std::make_unique<Remote>(std::move(*remote)));
    const Json list = j(*server.handle_line(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"));
    EXPECT_EQ(list["result"]["tools"].size(), 14u);
    const Json render =
        j(*server.handle_line(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"render","arguments":{}}})"));
    EXPECT_EQ(render["result"]["content"][0]["type"], "image");
    EXPECT_EQ(render["result"]["content"][0]["data"], "AAAA");
}

}  // namespace
}  // namespace brivok_mcp
