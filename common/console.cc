#include "common/console.h"

#include <cstring>

namespace common {

std::string_view FormatArg::TextOf(const char* text) {
  if (text == nullptr) return {};
  return std::string_view(text, std::strlen(text));
}

std::string_view FormatArg::TextOf(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

namespace {

void AppendPadded(std::string& out, std::string_view digits, bool negative, bool zero_pad,
                  std::size_t width) {
  const std::size_t length = digits.size() + (negative ? 1 : 0);
  const std::size_t pad = width > length ? width - length : 0;
  if (!zero_pad) out.append(pad, ' ');
  if (negative) out.push_back('-');
  if (zero_pad) out.append(pad, '0');
  out.append(digits);
}

std::string DecimalDigits(std::uint64_t value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::string result;
  while (n > 0) result.push_back(digits[--n]);
  return result;
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  const FormatArg* next = args.begin();
  for (std::size_t i = 0; i < format.size() && out.size() < kMaxMessage; ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    ++i;
    if (format[i] == '%') {
      out.push_back('%');
      continue;
    }
    bool zero_pad = false;
    if (format[i] == '0') {
      zero_pad = true;
      ++i;
    }
    std::size_t width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      width = width * 10 + static_cast<std::size_t>(format[i] - '0');
      ++i;
    }
    if (i >= format.size()) break;
    const char conversion = format[i];
    if (next == args.end()) continue;
    const FormatArg& arg = *next++;
    if (conversion == 's' && arg.is_text()) {
      std::string_view text = arg.text().substr(0, kMaxTextShown);
      const std::size_t pad = width > text.size() ? width - text.size() : 0;
      out.append(pad, ' ');
      out.append(text);
    } else if ((conversion == 'd' || conversion == 'u') && !arg.is_text()) {
      const std::int64_t value = arg.number();
      if (conversion == 'd' && value < 0) {
        AppendPadded(out, DecimalDigits(static_cast<std::uint64_t>(-(value + 1)) + 1), true,
                     zero_pad, width);
      } else {
        AppendPadded(out, DecimalDigits(static_cast<std::uint64_t>(value)), false, zero_pad, width);
      }
    }
  }
  if (out.size() > kMaxMessage) out.resize(kMaxMessage);
  return out;
}

void Print(Console& console, std::string_view format, std::initializer_list<FormatArg> args) {
  console.Write(Format(format, args));
}

}  // namespace common
