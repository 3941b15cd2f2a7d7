#pragma once
// The one question the program asks the operator: a Yes/No dialog.

#include <string_view>

namespace tavrin {

enum class Answer { Yes, No, Other };

// The operator's answer and the dialog's own result code, which is reported when the answer is
// neither Yes nor No (0 when no dialog could be shown).
struct DialogAnswer {
    Answer answer = Answer::Other;
    int code = 0;
    bool operator==(const DialogAnswer&) const = default;
};

class YesNoDialog {
public:
    virtual ~YesNoDialog() = default;
    // Blocks until the operator answers.
    virtual DialogAnswer ask(std::string_view caption, std::string_view text) = 0;
};

}  // namespace tavrin
