// An X server of a test's own (Xvfb, one 1024 x 768 screen), for a test that
// captures the screen: the test command's server is shared with the tests
// running beside it, whose windows may cover what a capture shows.
#pragma once

#include <string>
#include <sys/types.h>

class PrivateXServer {
public:
    // Starts the server and waits until it takes clients; display() stays ""
    // when it cannot start (no Xvfb).
    PrivateXServer();
    // Ends the server.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or "" when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};
