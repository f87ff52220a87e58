#pragma once

#include <string>

namespace standin::detail {

/// The key a device created as (name, index, channel) is registered under:
/// "name[index,channel]", so one driver on several buses and addresses gets
/// one device per instance.
inline std::string SimDeviceKey(const char* name, int index, int channel) {
  return std::string(name) + '[' + std::to_string(index) + ',' + std::to_string(channel) + ']';
}

}  // namespace standin::detail
