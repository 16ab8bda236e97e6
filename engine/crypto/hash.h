// Message digests for content checks: bundle files against the version
// file, request signatures, cache keys. Results are lower-case hex.
//
//   std::string md5 = engine::crypto::Md5Hex(bytes);
//   if (auto sum = engine::crypto::Md5HexOfFile(path)) ...  // none if unreadable
//
// Files are read in chunks, so large bundles are never held in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::crypto {

std::string Md5Hex(std::string_view data);
std::string Sha256Hex(std::string_view data);

std::optional<std::string> Md5HexOfFile(const std::string& path);
std::optional<std::string> Sha256HexOfFile(const std::string& path);

}  // namespace engine::crypto
