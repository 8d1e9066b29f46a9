#pragma once

#include <QtGlobal>

#include <optional>

/// Channel type codes: 1 public, 2 internal.
namespace ChannelType {
constexpr qint64 Public = 1;
constexpr qint64 Internal = 2;

/// Operations that keep one list per type take the public list for 1 and the internal list for any
/// other value (an absent code included).
[[nodiscard]] constexpr bool selectsPublicList(std::optional<qint64> channelTypeId) {
    return channelTypeId == Public;
}
} // namespace ChannelType
