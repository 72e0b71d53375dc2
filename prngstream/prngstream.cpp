// Raw 64-bit draws on standard output, for external test batteries such as
// dieharder (-g 200 reads raw binary from standard input).
#include <prngcore/prngcore.h>

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The default seed named in this text is repeated as a literal at the top of main, so the two must
// change together. Only --help prints the whole text; a usage error just points to it.
constexpr const char *kUsage =
    "Usage: prngstream [--seed N | --keys K1,K2,...] [--count N]\n"
    "Writes raw 64-bit draws of the MT19937-64 generator to standard output,\n"
    "8 bytes each, least significant byte first, until the reader stops or N\n"
    "draws are written.\n"
    "\n"
    "  --seed N        seed with the unsigned 64-bit integer N (default 5489)\n"
    "  --keys K1,...   seed from comma-separated 64-bit keys (init_by_array64)\n"
    "  --count N       stop after N draws\n"
    "  --help          show this text\n"
    "\n"
    "Numbers are decimal, or hexadecimal with a 0x prefix.  The draws equal\n"
    "those of C++'s std::mt19937_64 seeded alike.\n";

// Exit status 2 marks a bad command line, apart from the 1 that main returns for a failed write.
// Callers rely on it not returning: number_option would otherwise go on with an unset value.
[[noreturn]] void usage_error(const std::string &message)
{
    std::fprintf(stderr, "prngstream: %s\nTry 'prngstream --help'.\n", message.c_str());
    std::exit(2);
}

// The value of one digit in base 10 or 16, or -1.
int digit_value(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An unsigned 64-bit number: decimal digits, or 0x (or 0X) and hexadecimal
// digits, with nothing before, between or after them (no sign, no space).
bool parse_u64(const char *text, uint64_t &value)
{
    // An empty text stops at the first comparison, so text[1] is read only after a '0'.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const int base = hex ? 16 : 10;
    const char *p = hex ? text + 2 : text;
    // Refuses both the empty text and a bare "0x".
    if (*p == '\0')
        return false;
    uint64_t v = 0;
    for (; *p != '\0'; ++p) {
        const int d = digit_value(*p, base);
        // Tests v * base + d <= UINT64_MAX rearranged so that it cannot itself overflow. In base
        // 10, with v = 1844674407370955161, a next digit 5 gives exactly 2^64 - 1 and passes,
        // while 6 lowers the limit to 1844674407370955160 and is refused. The test for d < 0 comes
        // first, so -1 is never cast.
        if (d < 0 || v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    value = v;
    return true;
}

uint64_t number_option(const char *option, const char *text)
{
    uint64_t value;
    if (text == nullptr)
        usage_error(std::string(option) + " needs a value");
    if (!parse_u64(text, value))
        usage_error(std::string("invalid value for ") + option + ": '" + text +
                    "' (expected an unsigned 64-bit integer)");
    return value;
}

std::vector<uint64_t> keys_option(const char *text)
{
    if (text == nullptr)
        usage_error("--keys needs a value");
    std::vector<uint64_t> keys;
    const std::string list(text);
    for (size_t start = 0;;) {
        const size_t comma = list.find(',', start);
        // Without a further comma, npos - start reaches past the end and substr takes all that is
        // left. "5,7" gives "5" from 0, then "7" from 2. An empty item, as in "5,,7" or after a
        // trailing comma, is refused by parse_u64, so a returned list holds at least one key.
        const std::string item = list.substr(start, comma - start);
        uint64_t key;
        if (!parse_u64(item.c_str(), key))
            usage_error("invalid key '" + item +
                        "' in --keys (expected unsigned 64-bit integers "
                        "separated by commas)");
        keys.push_back(key);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return keys;
}

// Draws in the byte order the stream promises, whatever the machine's.
void to_little_endian(uint64_t *draws, long n)
{
    if constexpr (std::endian::native == std::endian::big)
        for (long i = 0; i < n; ++i) {
            uint64_t swapped = 0;
            // Byte b, counted from the least significant, moves to bit 56 - 8b: byte 0 becomes the
            // top byte, which a big-endian machine stores first.
            for (int b = 0; b < 8; ++b)
                swapped |= ((draws[i] >> (8 * b)) & 0xFF) << (56 - 8 * b);
            draws[i] = swapped;
        }
}

}  // namespace

int main(int argc, char **argv)
{
    uint64_t seed = 5489;
    // A separate flag tells --count 0, which writes nothing, from no --count, which never stops by
    // itself.
    bool seeded = false, counted = false;
    std::vector<uint64_t> keys;
    uint64_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            if (std::fputs(kUsage, stdout) < 0 || std::fflush(stdout) != 0) {
                std::fprintf(stderr, "prngstream: write error: %s\n", std::strerror(errno));
                return 1;
            }
            return 0;
        } else if (arg == "--seed" || arg == "--keys") {
            // One flag serves both options, so giving one of each is refused like a repeat.
            if (seeded)
                usage_error("give either --seed or --keys, once");
            seeded = true;
            if (arg == "--seed")
                seed = number_option("--seed", value);
            else
                keys = keys_option(value);
            ++i;
        } else if (arg == "--count") {
            if (counted)
                usage_error("--count given twice");
            counted = true;
            count = number_option("--count", value);
            ++i;
        } else {
            usage_error("unknown argument '" + arg + "'");
        }
    }

    uint64_t mt[PRNGCORE_STATE_WORDS];
    int mti;
    // An empty list can only mean that --keys was not given.
    if (keys.empty())
        init_genrand64(seed, mt, &mti);
    else
        init_by_array64(keys.data(), keys.size(), mt, &mti);

    // A reader that stops early (head, or a test battery that has had
    // enough) is the normal end of an endless stream, not an error.
    std::signal(SIGPIPE, SIG_IGN);
    constexpr long kBlock = 1 << 13;
    std::vector<uint64_t> buffer(kBlock);
    // With --count 10000 the passes write 8192 and 1808 draws. Without a count, left wraps below
    // zero, but both tests look at counted first.
    for (uint64_t left = count; !counted || left != 0;) {
        const long n =
            counted && left < static_cast<uint64_t>(kBlock) ? static_cast<long>(left) : kBlock;
        genrand64_int64n(mt, &mti, buffer.data(), n);
        to_little_endian(buffer.data(), n);
        if (std::fwrite(buffer.data(), sizeof(uint64_t), static_cast<size_t>(n), stdout) !=
            static_cast<size_t>(n)) {
            // With SIGPIPE ignored, a closed pipe shows up here as a short write with EPIPE.
            if (errno == EPIPE)
                return 0;
            std::fprintf(stderr, "prngstream: write error: %s\n", std::strerror(errno));
            return 1;
        }
        left -= static_cast<uint64_t>(n);
    }
    // The last draws may still sit in stdio's buffer, so a failure to write them can first appear
    // here.
    if (std::fflush(stdout) != 0 && errno != EPIPE) {
        std::fprintf(stderr, "prngstream: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
