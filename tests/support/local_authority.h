#pragma once
// Test helper: runs tools/introduction_authority.py on a free loopback port for the life of the
// object and stops that one process (by its id) afterwards; enrols seats with its client CA.

#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.h"

extern char** environ;

namespace tavrin::testing {

class LocalAuthority {
public:
    // `options`: more of the authority's own options, e.g. "--require-seat-certificate".
    explicit LocalAuthority(const std::filesystem::path& state_dir, std::vector<std::string> options = {})
        : state_dir_(state_dir) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::string python = "/usr/bin/python3";
        std::string script = std::string(TAVRIN_SOURCE_DIR) + "/tools/introduction_authority.py";
        std::string flag = "--state-dir", dir = state_dir.string();
        std::vector<char*> argv = {python.data(), script.data(), flag.data(), dir.data()};
        for (std::string& option : options) argv.push_back(option.data());
        argv.push_back(nullptr);
        int err = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (err != 0) {
            close(out[0]);
            throw std::runtime_error("cannot start the authority");
        }
        // The first line on its standard output says where it listens.
        FILE* stream = fdopen(out[0], "r");
        std::string line;
        for (int c; (c = std::fgetc(stream)) != EOF && c != '\n';) line += static_cast<char>(c);
        std::fclose(stream);
        if (line.empty()) {
            stop();
            throw std::runtime_error("the authority did not start");
        }
        auto info = nlohmann::json::parse(line);
        url_ = info.at("url").get<std::string>();
        public_key_ = info.at("public_key").get<std::string>();
        ca_file_ = info.at("ca_file").get<std::string>();
    }
    ~LocalAuthority() { stop(); }
    LocalAuthority(const LocalAuthority&) = delete;
    LocalAuthority& operator=(const LocalAuthority&) = delete;

    const std::string& url() const { return url_; }
    const std::string& public_key() const { return public_key_; }
    const std::string& ca_file() const { return ca_file_; }
    // One JSON line per request received: path, content_type, body, seat_certificate.
    std::filesystem::path requests_log() const { return state_dir_ / "requests.jsonl"; }
    // One JSON line per TCP connection accepted, before any TLS.
    std::filesystem::path connections_log() const { return state_dir_ / "connections.jsonl"; }

    // Issues a seat certificate from this authority's client CA into the store under
    // `local_app_data` (LOCALAPPDATA/Tavrin): seat-cert.pem, seat-key.pem and seat.json.
    ProgramRun enrol(const std::filesystem::path& local_app_data, const std::string& seat_id,
                     const std::string& key_type = "ecdsa-p256") const {
        return run_process("/usr/bin/python3",
                           {.args = {std::string(TAVRIN_SOURCE_DIR) + "/tools/introduction_authority.py", "enrol",
                                     "--state-dir", state_dir_.string(), "--store",
                                     (local_app_data / "Tavrin").string(), "--seat-id", seat_id, "--key-type",
                                     key_type}});
    }

private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    std::filesystem::path state_dir_;
    pid_t pid_ = -1;
    std::string url_, public_key_, ca_file_;
};

}  // namespace tavrin::testing
