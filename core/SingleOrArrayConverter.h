#pragma once
// Fields of packaged data files that may be written either as one value or as
// an array of values ("offset": 5 or "offset": [5, 10]).
//
// SingleOrArrayConverter<T> reads such a field into a std::vector<T>:
//   ReadJson(j): an array is converted element by element; any other value is
//   converted to one T and returned as a one-element list. Conversion uses
//   nlohmann's get<T>() (so a T needs from_json); its errors become TypeError.
//   WriteJson: not supported (NotImplementedError); these files are only read.
//
// SingleOrArray<T> is a std::vector<T> with that reading attached, for use as
// a field type with nlohmann's from_json / NLOHMANN_DEFINE_TYPE_* macros:
//   struct ArrowInfo { Pellix::SingleOrArray<float> offset; };
//   void from_json(const nlohmann::json& j, ArrowInfo& a) { j.at("offset").get_to(a.offset); }

#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Errors.h"

namespace Pellix {

template <class T>
struct SingleOrArrayConverter {
    template <class U>
    static constexpr bool CanConvert() {
        return std::is_same_v<U, std::vector<T>>;
    }

    template <class BasicJson>
    static std::vector<T> ReadJson(const BasicJson& j) {
        std::vector<T> out;
        try {
            if (j.is_array()) {
                out.reserve(j.size());
                for (const auto& e : j) out.push_back(e.template get<T>());
            } else {
                out.push_back(j.template get<T>());
            }
        } catch (const nlohmann::json::exception& e) {
            throw TypeError(e.what());
        }
        return out;
    }

    template <class BasicJson>
    [[noreturn]] static void WriteJson(BasicJson&, const std::vector<T>&) {
        throw NotImplementedError();
    }
};

template <class T>
struct SingleOrArray : std::vector<T> {
    using std::vector<T>::vector;
    SingleOrArray() = default;
    SingleOrArray(std::vector<T> v) : std::vector<T>(std::move(v)) {}
};

template <class BasicJson, class T>
void from_json(const BasicJson& j, SingleOrArray<T>& out) {
    out = SingleOrArray<T>(SingleOrArrayConverter<T>::ReadJson(j));
}

template <class BasicJson, class T>
void to_json(BasicJson& j, const SingleOrArray<T>& v) {
    SingleOrArrayConverter<T>::WriteJson(j, v);
}

} // namespace Pellix
