// The merger's message file ZLMJOIN.MSG and the formatting of its texts.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zlmjoin/choice.h"

choice_table& message_table();
// Reads the message file's text into the message table.
void msgin_text(std::string_view text);
// Reads it from the file; the built-in one-message table when it cannot
// be opened.
void msgin(const std::string& path);
void message_builtin();
// The text of a message, or choice_get's error text.
std::string msg_text(int number);

using msg_value = std::variant<int, std::string>;
// Substitutes values into a text: %d takes an integer, %s a text, each in
// turn; a value of the other type, or none, gives nothing; any other '%'
// stands as it is. The result is cut to 77 characters (the message line
// holds at most that).
std::string msg_format(std::string_view text, const std::vector<msg_value>& values);
