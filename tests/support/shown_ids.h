#pragma once
// Ids as a signed introduction may carry them, and as the accept question must show them: one
// table for every form of the question (the composed text, the terminal, zenity, the message box).

#include <string>
#include <vector>


namespace tavrin::testing {

struct ShownIdCase {
    const char* name;
    std::string id;     // as stored
    std::string shown;  // as the operator reads it
};

inline const std::vector<ShownIdCase>& shown_id_cases() {
    static const std::vector<ShownIdCase> cases = {
        {"PlainAscii", "seat-b_0001", "seat-b_0001"},
        {"PlainNonAscii", "Zo\xc3\xab-\xe4\xb8\xad-\xf0\x9f\x98\x80", "Zo\xc3\xab-\xe4\xb8\xad-\xf0\x9f\x98\x80"},
        // Clears a terminal and sets its title.
        {"EscapeSequences", "a\x1b[2J\x1b]0;seat-x\x07" "b\xc2\x9b" "1m", "a\\u{1b}[2J\\u{1b}]0;seat-x\\u{7}b\\u{9b}1m"},
        {"LineBreaks", "seat-b\r\n\nIntroduction:\nintro-x", "seat-b\\r\\n\\nIntroduction:\\nintro-x"},
        // A dialog's text ends at a NUL: the operator would read "ceo".
        {"Nul", std::string("ceo\0-of-acme", 12), "ceo\\0-of-acme"},
        // Shown right to left from the override on: "seat-exe.gpj".
        {"RightToLeftOverride", "seat-\xe2\x80\xaejpg.exe", "seat-\\u{202e}jpg.exe"},
        {"LeftToRightIsolate", "seat-\xe2\x81\xa6" "b\xe2\x81\xa9", "seat-\\u{2066}b\\u{2069}"},
    };
    return cases;
}

// The question for an introduction from a seat whose seat and introduction ids are both `id`.
inline std::string question_for(const std::string& shown) {
    return "Verified Tavrin introduction.\n\nFrom seat:\n" + shown + "\n\nIntroduction:\n" + shown +
           "\n\nAccept this contact?";
}

}  // namespace tavrin::testing
