#pragma once
// The texts the front end prints on its own: the start-up banner and the usage text.

#include <string>

namespace tavrin {

std::string banner_text(const std::string& stun_host);
const char* usage_text();

}  // namespace tavrin
