// Saying, telling and emoting (letters to the server, echoed in the chat
// window), the ten socials of the socials panel and the listings of the
// general-actions panel. The members live on the application object
// (client/app.h); this header holds what they share.
#pragma once

#include <cstdint>

namespace client {

constexpr int kSocialCount = 10;
// A tell's target name field holds 23 characters and the terminator.
constexpr int kTellNameMax = 23;

struct SocialPhrases {
  const char* alone;        // others read
  const char* with_target;  // others read
  const char* echo_alone;
  const char* echo_with_target;
};

extern const SocialPhrases Socials[kSocialCount];

}  // namespace client
