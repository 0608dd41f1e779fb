/*
 * Checks at compile time that a record type has as many non-static members as its field list has
 * entries. Instantiating listsEveryMember<T, N>() is the whole check: N picks one branch, and the
 * structured binding there has N names, which fits only a T with N members. No object of T is made
 * and no binding runs, since the lambdas around them are not called. Only counts are compared, so
 * a list of three that names one member twice and leaves another out passes here; the separate
 * check for repeated entries has to catch that.
 */
#pragma once

// Proof that a record's field list names every member: the record is bound to
// as many names as its list has entries, which compiles only when the counts
// agree (a structured binding takes exactly one name per non-static member,
// whether or not the record is an aggregate). With the list's own check that no
// entry repeats, every member is listed exactly once.
//
// A compile error in this file means a field list misses a member (or names one
// twice): list it, with mode Unlisted when it is left out on purpose.

#include <cstddef>
#include <type_traits>

namespace pelko::record::detail {

// The highest N that has a branch in listsEveryMember. The constant and the chain of branches must
// grow together: with this raised to 41 and no branch for N == 41, a list of 41 entries would
// match nothing, reach the return and pass unchecked. Lowering it stops records with longer lists
// from compiling, even where their branch exists.
inline constexpr std::size_t maxListedFields = 40;

// Returns true whenever it compiles; a mismatch is a compile error at the binding, not a false. A
// T with members a, b and c and a list of two takes the N == 2 branch, where two names cannot
// cover three members; with N == 3 the same T compiles. A member that is itself a struct or an
// array counts as one. The language also wants the members accessible from here and all in one
// class, T or a single base, so a record whose members are spread over a base and a derived class
// fails even with a complete list.
template <class T, std::size_t N>
constexpr bool listsEveryMember() {
    // Needed because the chain below has no final else: 40 entries find a branch, 41 would find
    // none and still return true. A new branch takes exactly N distinct names, m0 up to m(N-1).
    static_assert(N <= maxListedFields, "more fields than this check spells out: extend the list below");
    // An empty list has its own test because the structured binding needs at least one name. A T
    // with a single int is not empty and stops here; so does one without members that has a
    // virtual function. From N == 1 on, if constexpr discards the other 39 branches at
    // instantiation, so their bindings are not checked against T; a plain if would compile them
    // all and fail for every record. The lambda supplies a T & to bind to without needing an
    // object.
    if constexpr (N == 0) static_assert(std::is_empty_v<T>, "the field list is empty but the record has members");
    // clang-format off
    if constexpr (N == 1) (void)[](T &t) { [[maybe_unused]] auto &[m0] = t; };
    else if constexpr (N == 2) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1] = t; };
    else if constexpr (N == 3) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2] = t; };
    else if constexpr (N == 4) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3] = t; };
    else if constexpr (N == 5) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4] = t; };
    else if constexpr (N == 6) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5] = t; };
    else if constexpr (N == 7) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6] = t; };
    else if constexpr (N == 8) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7] = t; };
    else if constexpr (N == 9) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8] = t; };
    else if constexpr (N == 10) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9] = t; };
    else if constexpr (N == 11) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10] = t; };
    else if constexpr (N == 12) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11] = t; };
    else if constexpr (N == 13) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12] = t; };
    else if constexpr (N == 14) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13] = t; };
    else if constexpr (N == 15) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14] = t; };
    else if constexpr (N == 16) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15] = t; };
    else if constexpr (N == 17) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16] = t; };
    else if constexpr (N == 18) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17] = t; };
    else if constexpr (N == 19) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18] = t; };
    else if constexpr (N == 20) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19] = t; };
    else if constexpr (N == 21) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20] = t; };
    else if constexpr (N == 22) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21] = t; };
    else if constexpr (N == 23) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22] = t; };
    else if constexpr (N == 24) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23] = t; };
    else if constexpr (N == 25) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24] = t; };
    else if constexpr (N == 26) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25] = t; };
    else if constexpr (N == 27) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26] = t; };
    else if constexpr (N == 28) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27] = t; };
    else if constexpr (N == 29) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28] = t; };
    else if constexpr (N == 30) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29] = t; };
    else if constexpr (N == 31) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30] = t; };
    else if constexpr (N == 32) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31] = t; };
    else if constexpr (N == 33) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32] = t; };
    else if constexpr (N == 34) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33] = t; };
    else if constexpr (N == 35) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34] = t; };
    else if constexpr (N == 36) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35] = t; };
    else if constexpr (N == 37) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36] = t; };
    else if constexpr (N == 38) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37] = t; };
    else if constexpr (N == 39) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38] = t; };
    else if constexpr (N == 40) (void)[](T &t) { [[maybe_unused]] auto &[m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39] = t; };
    // clang-format on
    return true;
}

}  // namespace pelko::record::detail
