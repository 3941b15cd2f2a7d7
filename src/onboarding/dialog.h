#pragma once
// The one question the program asks the operator: a Yes/No dialog. Answers use the Windows
// message-box codes; any other value (0 when no dialog could be shown) is passed on as it is.

#include <string_view>

namespace tavrin {

inline constexpr int dialog_answer_yes = 6;
inline constexpr int dialog_answer_no = 7;

class YesNoDialog {
public:
    virtual ~YesNoDialog() = default;
    // Blocks until the operator answers.
    virtual int ask(std::string_view caption, std::string_view text) = 0;
};

}  // namespace tavrin
