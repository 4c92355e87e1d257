#include "backend/address.hpp"

#include <algorithm>

namespace quillstrand {
namespace {

bool is_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::stoul(std::string(text)) <= 65535;
}

}  // namespace

std::expected<HostPort, std::string> split_address(std::string_view address) {
  // Only plain TCP is spoken: "https://host:port" must not end up as a host named "https".
  if (address.find("://") != std::string_view::npos) return std::unexpected("schéma non pris en charge");
  std::string_view host, port;
  if (address.starts_with('[')) {
    const std::size_t close = address.find(']');
    if (close == std::string_view::npos) return std::unexpected("crochet fermant absent");
    host = address.substr(1, close - 1);
    const std::string_view rest = address.substr(close + 1);
    if (!rest.starts_with(':')) return std::unexpected("port absent");
    port = rest.substr(1);
  } else {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return std::unexpected("port absent");
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::unexpected("adresse IPv6 sans crochets");
  }
  if (host.empty()) return std::unexpected("hôte absent");
  // The resolver takes a C string: an embedded NUL would silently name another host.
  if (host.find('\0') != std::string_view::npos) return std::unexpected("hôte invalide");
  if (!is_port(port)) return std::unexpected("port invalide");
  return HostPort{std::string(host), std::string(port)};
}

}  // namespace quillstrand
