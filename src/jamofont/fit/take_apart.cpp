// Step 1 of the fit: a first estimate of every jamo's part in every
// syllable.  What a vowel and final have in common under the other initials
// is theirs; ㄱ and ㅋ take vowels of their own, usually a pixel off, so
// their initial is what lies clear of that.  The vowel is what that has in
// common under all finals.
#include <memory>

#include "jamofont/fit/fitting.hpp"

namespace font_fit {
namespace {

using font_layout::final_cells;
using font_layout::vowel_cells;

// A vowel-and-final context under fewer other initials than this is not
// taken apart by what they share.
constexpr std::size_t sparse_context = 3;
constexpr std::size_t context_count = vowel_cells * composition::syllables_per_vowel;

std::size_t context_of(const Target& target, std::size_t n)
{
    const composition::Jamo& jamo = target.syllables[n].jamo;
    return jamo.vowel * composition::syllables_per_vowel + jamo.final_consonant;
}
// Whether a syllable's initial takes the vowels most initials share.
bool own_vowel(const Target& target, std::size_t n)
{
    const std::size_t initial = target.syllables[n].jamo.initial;
    return initial != font_layout::initial_kiyeok && initial != font_layout::initial_khieukh;
}

// What each vowel-and-final context shares under the initials, and under
// how many.
struct Contexts {
    std::array<Bits, context_count> rest;
    std::array<std::size_t, context_count> under{};
    bool known(std::size_t context) const { return under[context] >= sparse_context; }
};

Contexts shared_contexts(const Target& target)
{
    Contexts found;
    found.rest.fill(bitmap::full);
    for (const std::size_t n : target.shown)
        if (own_vowel(target, n)) {
            found.rest[context_of(target, n)] &= target.want[n];
            ++found.under[context_of(target, n)];
        }
    // A stroke of the vowel or final that some initials draw a pixel
    // longer or shorter is still theirs: what three in four of a known
    // context's syllables hold, where it touches what all of them hold.
    const auto counts =
        std::make_unique<std::array<std::array<std::uint16_t, 256>, context_count>>();
    for (const std::size_t n : target.shown)
        if (own_vowel(target, n))
            target.want[n].for_each(
                [&](int i) { ++(*counts)[context_of(target, n)][std::size_t(i)]; });
    for (std::size_t i = 0; i < context_count; ++i) {
        if (!found.known(i)) continue;
        Bits most;
        for (int p = 0; p < 256; ++p)
            if (4 * std::size_t((*counts)[i][std::size_t(p)]) >= 3 * found.under[i]) most.flip(p);
        found.rest[i] |= most & bitmap::grow(found.rest[i]);
    }
    return found;
}

// Each syllable's initial is what lies clear of its context, and each
// initial cell the majority of those (of the known contexts, where any are).
void take_initials(Draft& draft, const Contexts& contexts)
{
    const Target& target = draft.target;
    for (const std::size_t n : target.shown) {
        const Bits& context = contexts.rest[context_of(target, n)];
        draft.initial_part[n] =
            target.want[n] & ~(own_vowel(target, n) ? context : bitmap::grow(context));
    }
    for (std::size_t c = 0; c < vowel_base; ++c) {
        Majority m, all;
        for (const std::size_t n : target.users[c]) {
            if (contexts.known(context_of(target, n))) m.add(draft.initial_part[n]);
            all.add(draft.initial_part[n]);
        }
        draft.cell[c] = m.size() ? m.result() : all.result();
    }
}

// A context under few initials shares their ink too: there, the initials
// are what the others drew, and the rest what lies clear of them.
void take_sparse_contexts(Draft& draft, Contexts& contexts)
{
    const Target& target = draft.target;
    std::array<Bits, context_count> sparse;
    sparse.fill(bitmap::full);
    for (const std::size_t n : target.shown) {
        if (contexts.known(context_of(target, n))) continue;
        const SyllableCells& s = target.syllables[n];
        for (std::size_t k = 0; k < s.cell_count; ++k) draft.sparse[s.cells[k]] = true;
        draft.initial_part[n] = target.want[n] & draft.cell[s.cells[0]];
        if (own_vowel(target, n))
            sparse[context_of(target, n)] &= target.want[n] & ~draft.initial_part[n];
    }
    for (std::size_t i = 0; i < context_count; ++i)
        if (contexts.under[i] && !contexts.known(i)) contexts.rest[i] = sparse[i];
}

// The vowel is what its contexts share under all finals, each final the
// majority of what its contexts hold besides, and each vowel cell the
// majority of what its syllables leave it.
void take_vowels_and_finals(Draft& draft, const Contexts& contexts)
{
    const Target& target = draft.target;
    std::array<Bits, vowel_cells> vowel;
    vowel.fill(bitmap::full);
    for (std::size_t v = 0; v < vowel_cells; ++v)
        for (std::size_t t = 1; t <= final_cells; ++t)
            vowel[v] &= contexts.rest[v * composition::syllables_per_vowel + t];
    for (std::size_t c = final_base; c < cell_count; ++c) {
        Majority m;
        for (const std::size_t n : target.users[c])
            m.add(contexts.rest[context_of(target, n)] & ~vowel[target.syllables[n].jamo.vowel]);
        draft.cell[c] = m.result();
    }
    for (std::size_t c = vowel_base; c < final_base; ++c) {
        Majority m;
        for (const std::size_t n : target.users[c])
            m.add(target.want[n] & ~draft.drawn_without(n, c));
        draft.cell[c] = m.result();
    }
}

}  // namespace

void take_apart(Draft& draft)
{
    Contexts contexts = shared_contexts(draft.target);
    take_initials(draft, contexts);
    take_sparse_contexts(draft, contexts);
    take_vowels_and_finals(draft, contexts);
}

}  // namespace font_fit
