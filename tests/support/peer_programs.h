#pragma once
// What the systems' halves of peers.cpp provide to the shared half (peers_<system>.cpp).

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

// The name a peer program (a Linux program in every build) uses for `path`. A relative path (a
// program's bare name) is handed on as it is.
std::string PeerPath(const std::filesystem::path& path);

struct PeerRun {
  int status = -1;     // exit code, 128 + signal; -1 when it did not end in time
  std::string output;  // standard output
};

// Runs a peer program to its end.
PeerRun RunPeerProgram(const std::vector<std::string>& argv, std::chrono::seconds timeout);

}  // namespace TestSupport
