#pragma once
// The bytes of the audio player channel's play numbers, speeds and events (audio_player_plugin.h
// describes the channel), shared by the application side and every native side.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio_player/asset_missing.h"
#include "audio_player/sound_unavailable.h"

namespace audio_player::protocol {

inline constexpr std::string_view kCompleted = "completed";
inline constexpr std::size_t kPlayNumberSize = 8;

// The speeds setSpeed takes. At 1 a clip plays as decoded.
inline constexpr double kSlowestSpeed = 0.5;
inline constexpr double kFastestSpeed = 1.5;

// Whether setSpeed takes `speed` (NaN it does not).
inline bool isPlayableSpeed(double speed) { return speed >= kSlowestSpeed && speed <= kFastestSpeed; }

// `value` as 8 bytes, little-endian, appended to `out`.
inline void appendUint64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The number held by exactly 8 bytes, little-endian; nothing for any other size.
inline std::optional<std::uint64_t> decodeUint64(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 8) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

// The argument of resume.
inline std::vector<std::uint8_t> encodePlayNumber(std::uint64_t play) {
  std::vector<std::uint8_t> bytes;
  appendUint64(bytes, play);
  return bytes;
}

inline std::optional<std::uint64_t> decodePlayNumber(std::span<const std::uint8_t> bytes) { return decodeUint64(bytes); }

// The argument of setSpeed: the double's IEEE 754 bits.
inline std::vector<std::uint8_t> encodeSpeed(double speed) {
  std::vector<std::uint8_t> bytes;
  appendUint64(bytes, std::bit_cast<std::uint64_t>(speed));
  return bytes;
}

inline std::optional<double> decodeSpeed(std::span<const std::uint8_t> bytes) {
  const auto bits = decodeUint64(bytes);
  if (!bits) return std::nullopt;
  return std::bit_cast<double>(*bits);
}

// The event that the playback tagged `play` ended by itself.
inline std::vector<std::uint8_t> completedEvent(std::uint64_t play) {
  std::vector<std::uint8_t> event(kCompleted.begin(), kCompleted.end());
  appendUint64(event, play);
  return event;
}

// The play number of a "completed" event; nothing for any other event.
inline std::optional<std::uint64_t> completedPlay(std::span<const std::uint8_t> event) {
  if (event.size() != kCompleted.size() + kPlayNumberSize) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(event.data()), kCompleted.size()) != kCompleted) {
    return std::nullopt;
  }
  return decodePlayNumber(event.subspan(kCompleted.size()));
}

// A failed call's message is its reason. Two kinds of failure are told apart by a code before
// the reason, so that the application side knows them without reading the reason itself: no
// sound at all (SoundUnavailable), and a clip the bundle cannot give (AssetMissing). Any other
// failure (a clip that does not decode, a malformed call) is its reason alone.
inline constexpr std::string_view kSoundUnavailableCode = "sound-unavailable:";
inline constexpr std::string_view kAssetMissingCode = "asset-missing:";

// The message a failed call answers with.
inline std::string failureMessage(const std::exception& error) {
  if (dynamic_cast<const SoundUnavailable*>(&error) != nullptr) {
    return std::string(kSoundUnavailableCode) + error.what();
  }
  if (dynamic_cast<const AssetMissing*>(&error) != nullptr) {
    return std::string(kAssetMissingCode) + error.what();
  }
  return error.what();
}

// The reason of a failure message that carries `code`; nothing for any other failure.
inline std::optional<std::string> reasonAfter(std::string_view code, std::string_view message) {
  if (!message.starts_with(code)) return std::nullopt;
  return std::string(message.substr(code.size()));
}

// The reason of a failure message that carries the code of SoundUnavailable; nothing for any
// other failure.
inline std::optional<std::string> soundUnavailableReason(std::string_view message) {
  return reasonAfter(kSoundUnavailableCode, message);
}

// The reason of a failure message that carries the code of AssetMissing; nothing for any other
// failure.
inline std::optional<std::string> assetMissingReason(std::string_view message) {
  return reasonAfter(kAssetMissingCode, message);
}

}  // namespace audio_player::protocol
