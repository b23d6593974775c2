/*
 * Turns moments into UTC text by integer arithmetic alone. Page times and clock readings both end
 * in the formatter that takes seconds and nanoseconds, which splits off whole days, converts them
 * to a date and adds the time of day. A page time that is unusable gives way to the current time.
 */
#include "canal/instante.h"

#include <cstdio>
#include <limits>

namespace miru::canal {

namespace {

constexpr std::int64_t kSegundosPorDia = 86400;
constexpr std::int64_t kPrimeiroSegundo = -62167219200;  // 0000-01-01T00:00:00Z
constexpr std::int64_t kAlemDoUltimo = 253402300800;     // 10000-01-01T00:00:00Z

struct Data {
    std::int64_t ano;
    unsigned mes;
    unsigned dia;
};

// Proleptic Gregorian date of a day count since 1970-01-01 (valid for negative counts too).
Data data_do_dia(std::int64_t z) {
    // Moves day 0 to 0000-03-01; with years starting in March, the leap day comes last.
    z += 719468;
    // Rounds down for negative counts too, so doe stays within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // For 1970-01-01, z is 719468, era 4 and doe 135080; yoe comes to 369, doy to 306 and mp to
    // 10, which gives day 1, month 1 and year 369 + 1600 + 1.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const unsigned dia = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned mes = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (mes <= 2 ? 1 : 0), mes, dia};
}

}  // namespace

std::string formatar_instante(std::int64_t segundos, std::uint32_t nanos) {
    std::int64_t dias = segundos / kSegundosPorDia;
    std::int64_t resto = segundos % kSegundosPorDia;
    // Division truncates toward zero, so second -1 gives day 0 and remainder -1; the correction
    // makes it day -1 at 23:59:59.
    if (resto < 0) {
        resto += kSegundosPorDia;
        --dias;
    }
    const Data d = data_do_dia(dias);
    char texto[48];
    int n = std::snprintf(texto, sizeof texto, "%04lld-%02u-%02uT%02u:%02u:%02u",
                          static_cast<long long>(d.ano), d.mes, d.dia,
                          static_cast<unsigned>(resto / 3600), static_cast<unsigned>(resto / 60 % 60),
                          static_cast<unsigned>(resto % 60));
    std::string saida(texto, static_cast<std::size_t>(n));
    if (nanos != 0) {
        char fracao[16];
        // The padding keeps leading zeros: 50000000 gives ".050000000", trimmed to ".05". As nanos
        // is not zero, the trimming stops at a digit before reaching the point.
        std::snprintf(fracao, sizeof fracao, ".%09u", nanos);
        std::string f(fracao);
        while (f.back() == '0') f.pop_back();
        saida += f;
    }
    saida += 'Z';
    return saida;
}

std::string formatar_instante(Agora instante) {
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(instante.time_since_epoch()).count();
    std::int64_t segundos = ns / 1'000'000'000;
    std::int64_t resto = ns % 1'000'000'000;
    if (resto < 0) {
        resto += 1'000'000'000;
        --segundos;
    }
    return formatar_instante(segundos, static_cast<std::uint32_t>(resto));
}

std::string instante_da_pagina(const json* t, Agora agora) {
    if (t != nullptr) {
        std::optional<std::int64_t> segundos;
        // Tested first because is_number_integer() is also true for unsigned values, and one above
        // the int64 maximum must fall back to agora instead of wrapping.
        if (t->is_number_unsigned()) {
            const auto v = t->get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                segundos = static_cast<std::int64_t>(v);
        } else if (t->is_number_integer()) {
            segundos = t->get<std::int64_t>();
        }
        if (segundos && *segundos >= kPrimeiroSegundo && *segundos < kAlemDoUltimo)
            return formatar_instante(*segundos);
    }
    return formatar_instante(agora);
}

}  // namespace miru::canal
