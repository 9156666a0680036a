// The generated KS X 1001 table, against the C library's EUC-KR.
#include "jamofont/formats/ksx1001.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace {

// Owns one iconv descriptor and converts short strings with it. Copying is deleted because two
// owners would close the same descriptor. Callers must check ok() before converting.
class Converter {
public:
    // iconv_open reports failure as (iconv_t)-1, not null, so ok() compares with that value and
    // the destructor closes nothing after a failure.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }

    // All of `in` converted, or nothing when iconv refuses any of it.
    std::optional<std::string> operator()(const std::string& in)
    {
        // Null buffers return the descriptor to its initial state, so a refused input cannot
        // affect the next conversion.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv takes a pointer to non-const input, hence the copy.
        std::string source = in;
        std::array<char, 64> out{};
        char* in_at = source.data();
        char* out_at = out.data();
        std::size_t in_left = source.size(), out_left = out.size();
        // iconv moves the pointers and lowers the counts as it goes, so what is left of `out`
        // gives the length of the result.
        if (iconv(cd_, &in_at, &in_left, &out_at, &out_left) == std::size_t(-1) || in_left)
            return std::nullopt;
        return std::string(out.data(), out.size() - out_left);
    }

private:
    iconv_t cd_;
};

// Four bytes, lowest first: U+AC00 becomes 00 AC 00 00. The braces build the string from a list of
// chars, so zero bytes are kept.
std::string utf32(char32_t c)
{
    return {char(c & 0xFF), char(c >> 8 & 0xFF), char(c >> 16 & 0xFF), char(c >> 24)};
}

TEST(Ksx1001, EverySyllableCodeDecodesAsIconvDoes)
{
    Converter decode("UTF-32LE", "EUC-KR");
    ASSERT_TRUE(decode.ok()) << "no EUC-KR in this C library's iconv";
    std::size_t syllables = 0;
    for (unsigned row = 0x21; row <= 0x7E; ++row)
        for (unsigned column = 0x21; column <= 0x7E; ++column) {
            // The table uses seven-bit codes; EUC-KR sets the high bit of both bytes, so 0x3021 is
            // sent to iconv as B0 A1.
            const unsigned code = row << 8 | column;
            const std::optional<std::string> decoded =
                decode(std::string{char(row | 0x80), char(column | 0x80)});
            const char32_t syllable = ksx1001::syllable_at(code);
            if (row >= ksx1001::first_row && row <= ksx1001::last_row) {
                ASSERT_EQ(decoded, utf32(syllable)) << std::hex << code;
                ++syllables;
            } else {
                ASSERT_EQ(syllable, 0u) << std::hex << code;
                // Whatever iconv makes of it, it is not a syllable.
                if (decoded && decoded->size() == 4) {
                    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended
                    // where char is signed.
                    const char32_t c = char32_t((unsigned char)(*decoded)[0]) |
                                       char32_t((unsigned char)(*decoded)[1]) << 8;
                    EXPECT_TRUE(c < 0xAC00 || c > 0xD7A3) << std::hex << code;
                }
            }
        }
    EXPECT_EQ(syllables, ksx1001::syllable_count);
}

TEST(Ksx1001, ASyllableHasACodeExactlyWhenIconvEncodesIt)
{
    Converter encode("EUC-KR", "UTF-32LE");
    ASSERT_TRUE(encode.ok()) << "no EUC-KR in this C library's iconv";
    std::size_t coded = 0;
    for (char32_t syllable = 0xAC00; syllable <= 0xD7A3; ++syllable) {
        const std::optional<std::string> encoded = encode(utf32(syllable));
        const unsigned code = ksx1001::code_of(syllable);
        // 0 stands for no code, and iconv must then refuse the syllable too.
        if (!code) {
            ASSERT_FALSE(encoded) << std::hex << unsigned(syllable);
            continue;
        }
        ++coded;
        ASSERT_EQ(encoded, (std::string{char(code >> 8 | 0x80), char((code & 0xFF) | 0x80)}))
            << std::hex << unsigned(syllable);
        ASSERT_EQ(ksx1001::syllable_at(code), syllable);
    }
    EXPECT_EQ(coded, ksx1001::syllable_count);
}

TEST(Ksx1001, CodesOutsideTheSyllableRowsHaveNone)
{
    // 0x2F7E and 0x4921 are in the rows next to the syllables, 0x3020 and 0x307F in the columns
    // just outside 0x21 to 0x7E. 0xB0A1 is the EUC-KR form of 0x3021, and 0x13021 would match it
    // if cut to 16 bits.
    for (const unsigned code :
         {0x0u, 0x2121u, 0x2F7Eu, 0x3020u, 0x307Fu, 0x30A1u, 0x4921u, 0x7E7Eu, 0xB0A1u, 0x13021u})
        EXPECT_EQ(ksx1001::syllable_at(code), 0u) << std::hex << code;
    EXPECT_EQ(ksx1001::code_of(0xABFF), 0u);
    EXPECT_EQ(ksx1001::code_of(0xD7A4), 0u);
    EXPECT_EQ(ksx1001::syllable_at(0x3021), U'가');
    EXPECT_EQ(ksx1001::syllable_at(0x487E), U'힝');
}

}  // namespace
