// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for the update tests: answers GET requests
// from a table of paths, one connection at a time, on a thread of its own.

#include <QString>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace recovery::ui {

// Construction binds, listens and starts the serving thread, and destruction stops and joins it
// before closing the socket. Requests are logged in requested_ in the order they arrive, which a
// test can read while the thread runs.
class LocalHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };
    std::map<std::string, Reply> routes;  // set before the first request
    int delayMs = 0;                      // wait before answering (a slow server)

    LocalHttpServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname then reads the one it chose, and
        // url() names it.
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // The thread starts last, after fd_ and port_ are set, because serve() polls fd_ from its
        // first step.
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer()
    {
        // stop_ is atomic because the serving thread reads it. Poll waits at most 50 ms and a
        // delayed reply checks stop_ between its steps, so join returns soon after a reply in
        // progress has been sent.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // Returns a copy, taken under the lock, of every path requested so far, each followed by a
    // newline, e.g. "/a\n/b\n".
    std::string requested()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requested_;
    }

private:
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms timeout lets the loop see stop_ even when no client connects; a timeout or
            // an error just loops again.
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request;
            char buf[1024];
            // Reads until the blank line that ends the headers; a closed or failed connection ends
            // the loop with what has arrived. Any body after the headers is not read.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            // The path is the text from the fifth character to the next space: "GET /v.xml
            // HTTP/1.1" gives "/v.xml".
            std::string path = request.substr(4, request.find(' ', 4) - 4);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Logged before the delay, so a test can see the request arrive while the reply is
                // still held back.
                requested_ += path + "\n";
            }
            // Waits in 10 ms steps, so a delayMs of 25 sleeps 30 ms; stopping the server cuts the
            // wait short.
            for (int waited = 0; waited < delayMs && !stop_; waited += 10) ::usleep(10000);
            auto it = routes.find(path);
            // A path missing from routes gets status 404 and the body "not found".
            Reply r = it != routes.end() ? it->second : Reply{404, "not found"};
            // Any status other than 200 gets the reason "Error". The length is the exact body size
            // and the connection is closed after sending, which ends the reply for an HTTP/1.0
            // client.
            std::string head = "HTTP/1.0 " + std::to_string(r.status) + (r.status == 200 ? " OK" : " Error") +
                               "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(r.body.size()) +
                               "\r\nConnection: close\r\n\r\n";
            std::string all = head + r.body;
            ::send(c, all.data(), all.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string requested_;
};

}  // namespace recovery::ui
