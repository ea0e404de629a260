// Format strings filled with typed arguments ("%s", "%d", "%1:s", "%-8.3f"), read by a parser of our own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// One argument of a format: an integer, a floating-point number or a text.
class TFormatArg {
public:
    enum TKind { fkInteger, fkFloat, fkString };

    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    TFormatArg(T value) : kind_(fkInteger), integer_(int64_t(value)) {}
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    TFormatArg(T value) : kind_(fkFloat), float_(double(value)) {}
    TFormatArg(const char* value) : kind_(fkString), text_(value ? value : "") {}
    TFormatArg(std::string value) : kind_(fkString), text_(std::move(value)) {}
    TFormatArg(std::string_view value) : kind_(fkString), text_(value) {}

    TKind Kind() const { return kind_; }
    int64_t Integer() const { return integer_; }
    double Float() const { return kind_ == fkFloat ? float_ : double(integer_); }
    const std::string& Text() const { return text_; }

private:
    TKind kind_;
    int64_t integer_ = 0;
    double float_ = 0;
    std::string text_;
};
using TFormatArgs = std::vector<TFormatArg>;

// A placeholder is "%" [index ":"] ["-"] [width] ["." precision] type, where width and precision are digits or
// "*" (taken from the next argument) and type is one of d u x (integers), e f g n (numbers; an integer is
// accepted), s (texts); "%%" is a percent sign. An index moves the argument pointer, later placeholders go on
// from there. Widths and precisions above kMaxFormatWidth are refused, so no format can ask for a huge text.
// EConvertError "Format '%s' invalid or incompatible with argument" for a bad placeholder or an argument of
// another kind, "No argument for format '%s'" when the arguments run out.
constexpr int kMaxFormatWidth = 4096;
std::string FormatArgs(std::string_view format, const TFormatArgs& args);

// True when candidate is a valid format whose every placeholder (and "*") takes an argument that original
// takes at the same index with the same kind: wherever original fills, candidate fills too.
bool FormatFitsOriginal(std::string_view candidate, std::string_view original);
