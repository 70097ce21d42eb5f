#pragma once

#include <cctype>
#include <sstream>
#include <string>

// Parameterised cases are named from their fields, in letters, digits and underscores, so that the
// test list reads like the table and stays the same from run to run.
namespace casenames
{
inline std::string word(const std::string& text)
{
    std::string name;

    for (const char c : text)
    {
        if (std::isalnum((unsigned char)c))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }

    while (!name.empty() && name.back() == '_')
        name.pop_back();

    return name;
}

inline std::string number(double value)
{
    std::ostringstream text;
    text << (value < 0.0 ? -value : value);
    auto digits = text.str();

    for (auto& c : digits)
        if (c == '.')
            c = '_';

    return (value < 0.0 ? "Minus" : "") + digits;
}
} // namespace casenames
