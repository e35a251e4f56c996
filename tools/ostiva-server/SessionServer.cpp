/*
 * Accepts console connections on the session port and hands each one to Workers, which serves it
 * on a thread of its own. Before a connection is built, Run claims a place in waitingForSignIn_
 * and passes that counter to the ConsoleConnection, whose thread counts it down. Stop sets
 * stopping_ before it shuts the listener, so the Accept failure this causes ends Run instead of
 * being retried.
 */
#include "SessionServer.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Log.h"
#include "ServerCore.h"
#include "util/Utf.h"

namespace ostiva::server {

std::string PeerText(const AddressIPv4& address) {
    return ToUtf8(address.ToString()) + ":" + std::to_string(address.GetPort());
}

SessionServer::SessionServer(ServerCore& core, uint16_t port, bool loopbackOnly,
                             const ConnectionLimits& limits)
    : core_(core), limits_(limits), listener_(port, loopbackOnly) {}

void SessionServer::Run() {
    for (;;) {
        AddressIPv4 peer;
        int fd = listener_.Accept(-1, &peer);
        if (fd < 0) {
            // Only a failure after Stop ends the loop. Any other failure is retried after a 100 ms
            // pause.
            if (stopping_.load()) return;
            // Out of descriptors, most likely: give the others time to end.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        std::string where = PeerText(peer);
        // fetch_add returns the count before the increment. With 64 connections already waiting,
        // the 65th sees 64 >= 64, so its increment is undone and the socket is closed.
        if (waitingForSignIn_.fetch_add(1) >= kMaxWaitingForSignIn) {
            waitingForSignIn_.fetch_sub(1);
            ::close(fd);
            Log(where + ": turned away (too many connections that have not signed in)");
            continue;
        }
        std::shared_ptr<ConsoleConnection> connection;
        try {
            connection =
                std::make_shared<ConsoleConnection>(core_, fd, where, limits_, &waitingForSignIn_);
            connection->UseTls(tls_);
        } catch (const std::exception& e) {
            // The connection was not built, or UseTls threw, so the place claimed above is given
            // back here.
            waitingForSignIn_.fetch_sub(1);
            Log(where + ": " + e.what());
            continue;
        }
        // This is a weak reference, so the stop callback does not keep the connection alive. Once
        // the worker drops its reference, lock fails and there is nothing to close.
        std::weak_ptr<ConsoleConnection> handle = connection;
        bool started = workers_.Start(
            [connection]() mutable {
                try {
                    connection->Serve();
                } catch (const std::exception& e) {
                    Log(connection->peer() + ": " + e.what() + "; closing the connection");
                    connection->Close();
                } catch (...) {
                    Log(connection->peer() + ": unknown error; closing the connection");
                    connection->Close();
                }
                // The last reference here closes the socket.
                connection.reset();
            },
            [handle] {
                if (auto live = handle.lock()) live->Close();
            },
            kMaxConnections);
        // Start refuses once kMaxConnections are running or when the workers are stopping.
        if (!started) Log(where + ": turned away (too many connections, or shutting down)");
    }
}

void SessionServer::Stop() {
    stopping_.store(true);
    listener_.Shutdown();
    workers_.StopAll();
}

}  // namespace ostiva::server
