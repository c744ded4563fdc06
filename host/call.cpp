#include "host/call.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace qrv {

namespace {

template <size_t>
using Word = uint32_t;

template <typename R, size_t... I>
R callWith(void *function, const uint32_t *w, std::index_sequence<I...>)
{
    using Fn = R (*)(Word<I>...);
    return reinterpret_cast<Fn>(function)(w[I]...);
}

template <size_t N>
RawResult invokeN(void *function, const uint32_t *w, Passing result)
{
    RawResult r;
    auto seq = std::make_index_sequence<N>();
    switch (result) {
    case Passing::None:
        callWith<void>(function, w, seq);
        break;
    case Passing::Single:
        r.real = callWith<float>(function, w, seq);
        break;
    case Passing::Double:
        r.real = callWith<double>(function, w, seq);
        break;
    default:
        r.word = callWith<uint32_t>(function, w, seq);
        if (result == Passing::Boolean)
            r.word &= 0xFF;
        break;
    }
    return r;
}

using Invoker = RawResult (*)(void *, const uint32_t *, Passing);

template <size_t... N>
constexpr std::array<Invoker, sizeof...(N)> makeInvokers(std::index_sequence<N...>)
{
    return {&invokeN<N>...};
}

constexpr auto invokers = makeInvokers(std::make_index_sequence<MAX_CALL_WORDS + 1>());

}

RawResult invokeWords(void *function, const std::vector<uint32_t> &words, Passing result)
{
    if (words.size() > static_cast<size_t>(MAX_CALL_WORDS))
        throw std::length_error("too many argument words");
    std::array<uint32_t, MAX_CALL_WORDS> padded{};
    std::copy(words.begin(), words.end(), padded.begin());
    return invokers[words.size()](function, padded.data(), result);
}

}
