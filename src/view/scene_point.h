// A point of the scene from whatever a caller holds: a QPointF, a pair or array of numbers, a
// vector with x and y members or methods; none for anything else.
#pragma once

#include <QPointF>

#include <concepts>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace korvel {

namespace scene_point_detail {

// Plain char and bool are excluded, so that a std::string, whose elements are char, is not read as
// a point.
template <class T>
concept Number = std::is_arithmetic_v<std::remove_cvref_t<T>> && !std::is_same_v<std::remove_cvref_t<T>, char> &&
                 !std::is_same_v<std::remove_cvref_t<T>, bool>;

template <class T>
concept XYMethods = requires(const T& v) {
    { v.x() } -> Number;
    { v.y() } -> Number;
};
template <class T>
concept XYMembers = requires(const T& v) {
    { v.x } -> Number;
    { v.y } -> Number;
};
template <class T>
concept Indexed = requires(const T& v) {
    { v[std::size_t(0)] } -> Number;
};
template <class T>
concept Sized = requires(const T& v) { { v.size() } -> std::convertible_to<std::size_t>; };
template <class T>
concept TupleLike = requires { std::tuple_size<T>::value; } && (std::tuple_size<T>::value >= 2);

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

}  // namespace scene_point_detail

template <class T>
std::optional<QPointF> as_scene_point(const T& value)
{
    namespace d = scene_point_detail;
    // Both null markers give no point.
    if constexpr (std::is_same_v<T, std::nullopt_t> || std::is_same_v<T, std::nullptr_t>) {
        return std::nullopt;
    } else if constexpr (d::is_optional<T>::value) {
        // A filled optional is unwrapped and converted again; an empty one gives none.
        return value ? as_scene_point(*value) : std::nullopt;
    } else if constexpr (std::is_pointer_v<T>) {
        // A void pointer cannot be dereferenced; any other non-null pointer is followed.
        if constexpr (std::is_void_v<std::remove_pointer_t<T>>) return std::nullopt;
        else return value ? as_scene_point(*value) : std::nullopt;
    } else if constexpr (std::is_convertible_v<T, QPointF>) {
        // Anything convertible to QPointF, such as QPoint, is tried first.
        return QPointF(value);
    } else if constexpr (d::XYMethods<T>) {
        // When a type has both x()/y() methods and x/y members, the methods are used.
        return QPointF(double(value.x()), double(value.y()));
    } else if constexpr (d::XYMembers<T>) {
        return QPointF(double(value.x), double(value.y));
    } else if constexpr (d::Indexed<T>) {
        // A sized container shorter than two, such as a one-element vector, gives none; a C array
        // has no size() and is read unchecked.
        if constexpr (d::Sized<T>)
            if (value.size() < 2) return std::nullopt;
        return QPointF(double(value[0]), double(value[1]));
    } else if constexpr (d::TupleLike<T>) {
        using std::get;
        // Reached by std::pair and std::tuple; both first elements must be numbers, so a pair of a
        // string and an int gives none.
        if constexpr (d::Number<decltype(get<0>(value))> && d::Number<decltype(get<1>(value))>)
            return QPointF(double(get<0>(value)), double(get<1>(value)));
        else return std::nullopt;
    } else {
        return std::nullopt;
    }
}

}  // namespace korvel
