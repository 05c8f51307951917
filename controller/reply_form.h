#ifndef VORK_CONTROLLER_REPLY_FORM_H
#define VORK_CONTROLLER_REPLY_FORM_H

#include <string>

// The form a reply must have to answer the command it follows; a reply of another form
// fails the exchange. Each command of the catalogue names its form.
struct ReplyForm
{
    enum class Kind
    {
        Any,           // a set or action command: the reply is not read
        Text,          // a printable text: no control bytes, not the command's own "!" echo
        Number,        // a decimal number, alone or before a word
        Hours,         // hours, minutes and seconds without a sign, or a text holding "N/A"
        SignedDegrees, // degrees, minutes and seconds with an optional sign, or a text holding "N/A"
        Words,         // a text holding one of words (in any case), or an empty reply
    };
    Kind kind = Kind::Any;
    // For Words: the words, separated by "|".
    const char* words = "";

    static constexpr ReplyForm any() { return {Kind::Any}; }
    static constexpr ReplyForm text() { return {Kind::Text}; }
    static constexpr ReplyForm number() { return {Kind::Number}; }
    static constexpr ReplyForm hours() { return {Kind::Hours}; }
    static constexpr ReplyForm signedDegrees() { return {Kind::SignedDegrees}; }
    static constexpr ReplyForm oneOf(const char* words) { return {Kind::Words, words}; }
    bool fits(const std::string& reply) const;
};

#endif
