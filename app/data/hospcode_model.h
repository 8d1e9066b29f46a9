#pragma once

#include "core/record_fields.h"

/// @brief A health-care facility code with its name.
///
/// Every scalar field is optional; list fields are never null. fromJson raises RecordError naming the
/// key when a present value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT Hospcode {
    std::optional<QString> hospcode;
    std::optional<QString> name;

    static constexpr const char *recordName = "Hospcode";

    static constexpr auto fields() {
        return std::make_tuple(field("hospcode", &Hospcode::hospcode), field("name", &Hospcode::name));
    }

    [[nodiscard]] static Hospcode fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
