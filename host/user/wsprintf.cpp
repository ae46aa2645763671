// SPDX-License-Identifier: MIT
// wsprintf: the platform's small formatter. %d, %u and %x take 16-bit
// values, with 'l' 32-bit ones; %s and %ls both take a char string.
#include <cstdarg>
#include <cstring>

#include "host/api/user.h"

namespace {

// Stores at most WSPRINTF_LIMIT - 1 characters and drops the rest silently, so the terminator has
// its place. The caller's buffer must hold the text or that limit.
class Out {
 public:
  explicit Out(char *p) : p_(p) {}
  void Put(char c) {
    if (n_ < WSPRINTF_LIMIT - 1) p_[n_++] = c;
  }
  // A negative count writes nothing, which Field relies on for text wider than its field.
  void Pad(int count, char c) {
    for (; count > 0; --count) Put(c);
  }
  int16_t End() {
    p_[n_] = '\0';
    return static_cast<int16_t>(n_);
  }

 private:
  char *p_;
  unsigned n_ = 0;
};

// Writes s (len chars) into width, left-aligned or padded with pad.
void Field(Out &out, const char *s, int len, int width, bool left, char pad, const char *sign) {
  int signLen = static_cast<int>(std::strlen(sign));
  int fill = width - len - signLen;
  // Spaces go before the sign, zeros after it: -42 in width 5 gives "  -42" or "-0042". Left
  // alignment overrides zero padding.
  if (!left && pad == ' ') out.Pad(fill, ' ');
  for (const char *q = sign; *q; ++q) out.Put(*q);
  if (!left && pad == '0') out.Pad(fill, '0');
  for (int i = 0; i < len; ++i) out.Put(s[i]);
  if (left) out.Pad(fill, ' ');
}

// Writes u in base with the digits given, most significant first, into buf;
// returns their number.
int Digits(unsigned long u, unsigned base, const char *digits, char *buf) {
  int len = 0;
  char tmp[16];
  do tmp[len++] = digits[u % base], u /= base; while (u);
  for (int i = 0; i < len; ++i) buf[i] = tmp[len - 1 - i];
  return len;
}

// A conversion's flags, width, precision and size.
struct Conversion {
  bool left = false, hash = false, isLong = false;
  char pad = ' ';
  int width = 0, prec = -1;
};

// Reads the flags, width and size after '%'; returns where the conversion letter stands.
const char *ParseConversion(const char *f, Conversion *conv) {
  for (;; ++f) {
    if (*f == '-') conv->left = true;
    else if (*f == '0') conv->pad = '0';
    else if (*f == '#') conv->hash = true;
    else break;
  }
  while (*f >= '0' && *f <= '9' && conv->width < 1000) conv->width = conv->width * 10 + (*f++ - '0');
  while (*f >= '0' && *f <= '9') ++f;
  if (*f == '.') {
    conv->prec = 0;
    for (++f; *f >= '0' && *f <= '9'; ++f)
      if (conv->prec < 10000) conv->prec = conv->prec * 10 + (*f - '0');
  }
  if (*f == 'l') conv->isLong = true, ++f;
  return f;
}

// Writes conversion c with its argument from ap; false when c is none.
bool Convert(Out &out, const Conversion &conv, char c, va_list *ap) {
  char buf[16];
  const char *sign = "";
  switch (c) {
    case 's': {
      const char *s = va_arg(*ap, const char *);
      if (s == nullptr) s = "(null)";
      int len = static_cast<int>(conv.prec >= 0 ? strnlen(s, conv.prec) : std::strlen(s));
      Field(out, s, len, conv.width, conv.left, ' ', "");
      return true;
    }
    case 'c':
      buf[0] = static_cast<char>(va_arg(*ap, int));
      Field(out, buf, 1, conv.width, conv.left, ' ', "");
      return true;
    case 'd':
    case 'i': {
      long v = conv.isLong ? static_cast<int32_t>(va_arg(*ap, int32_t))
                           : static_cast<int16_t>(va_arg(*ap, int));
      unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
      if (v < 0) sign = "-";
      Field(out, buf, Digits(u, 10, "0123456789", buf), conv.width, conv.left, conv.pad, sign);
      return true;
    }
    case 'u':
    case 'x':
    case 'X': {
      unsigned long u = conv.isLong ? static_cast<uint32_t>(va_arg(*ap, uint32_t))
                                    : static_cast<uint16_t>(va_arg(*ap, unsigned));
      unsigned base = c == 'u' ? 10 : 16;
      const char *digits = c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
      if (conv.hash && base == 16 && u != 0) sign = c == 'X' ? "0X" : "0x";
      Field(out, buf, Digits(u, base, digits, buf), conv.width, conv.left, conv.pad, sign);
      return true;
    }
    case '%':
      out.Put('%');
      return true;
    default:
      return false;
  }
}

}  // namespace

int16_t wsprintf(LPSTR lpOut, LPCSTR lpFmt, ...) {
  if (lpOut == nullptr) return 0;
  Out out(lpOut);
  if (lpFmt == nullptr) return out.End();
  va_list ap;
  va_start(ap, lpFmt);
  for (const char *f = lpFmt; *f; ++f) {
    if (*f != '%') {
      out.Put(*f);
      continue;
    }
    const char *start = f++;
    Conversion conv;
    f = ParseConversion(f, &conv);
    if (Convert(out, conv, *f, &ap)) continue;
    // Not a conversion: copied as it stands.
    for (const char *q = start; q < f; ++q) out.Put(*q);
    if (*f == '\0') --f;
    else out.Put(*f);
  }
  va_end(ap);
  return out.End();
}
