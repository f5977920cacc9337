/*
 * Turns a session's screen into the JSON that a page draws, and the JSON of a page's keys into PC
 * key codes. The two functions share no state. Bad input is reported through the error field
 * rather than thrown, so a caller must read that field before it uses the codes.
 */
#include "server/web_screen.h"

#include <nlohmann/json.hpp>

#include "grid/cp437.h"
#include "terminal/browser_keys.h"

namespace zv {

using json = nlohmann::json;

std::string screen_json(const session_view& view) {
  static constexpr char hex[] = "0123456789abcdef";
  json rows = json::array();
  for (int r = 0; r < screen_rows; ++r) {
    std::string text, attributes;
    for (int c = 0; c < screen_columns; ++c) {
      const cell& k = view.cells.at(r, c);
      append_utf8(text, cp437_to_unicode(k.character));
      // High half first: an attribute of 0x1F adds "1f", so column c has its two digits at 2c and
      // 2c + 1.
      attributes += hex[k.attribute >> 4];
      attributes += hex[k.attribute & 0xF];
    }
    rows.push_back({{"text", text}, {"atributs", attributes}});
  }
  return json{{"versio", view.version},
              {"acabada", view.ended},
              {"xiulets", view.bells},
              {"cursor", {view.cursor_row, view.cursor_column}},
              {"files", rows}}
      .dump();
}

keys_request keys_of_json(std::string_view body) {
  keys_request out;
  // With exceptions off, a body that is not JSON gives a discarded value, tested first below.
  const json request = json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("tecles") ||
      !request["tecles"].is_array()) {
    out.error = "cal un objecte JSON amb una llista tecles";
    return out;
  }
  const json& keys = request["tecles"];
  if (keys.size() > max_keys_per_request) {
    out.error = "massa tecles en una petició";
    return out;
  }
  // Either name alone is refused: the absent one becomes null and fails its check.
  if (request.contains("pagina") || request.contains("lot")) {
    const json& page = request.contains("pagina") ? request["pagina"] : json();
    const json& lot = request.contains("lot") ? request["lot"] : json();
    const bool page_good = page.is_string() && !page.get<std::string>().empty() &&
                           page.get<std::string>().size() <= 64 &&
                           page.get<std::string>().find_first_not_of(
                               "0123456789abcdefghijklmnopqrstuvwxyz") == std::string::npos;
    // As a page's script counts: a whole number below 2^53.
    if (!page_good || !lot.is_number_unsigned() || lot.get<uint64_t>() == 0 ||
        lot.get<uint64_t>() >= (uint64_t{1} << 53)) {
      out.error = "pagina (lletres i xifres) i lot (un nombre) van junts";
      return out;
    }
    out.page = page.get<std::string>();
    out.lot = lot.get<uint64_t>();
  }
  for (const json& k : keys) {
    if (!k.is_object() || !k.contains("key") || !k["key"].is_string()) {
      // Codes of earlier keys may already be in out here.
      out.error = "cada tecla ha de tenir key";
      return out;
    }
    // A flag that is absent or not a boolean counts as not pressed.
    const auto flag = [&](const char* name) {
      return k.contains(name) && k[name].is_boolean() && k[name].get<bool>();
    };
    const auto code = pc_key_for_browser_key(k["key"].get<std::string>(),
                                             {flag("shift"), flag("ctrl"), flag("alt")});
    if (!code) continue;
    // One key may give several codes, so keys and codes.size() can differ.
    for (const uint8_t c : code->codes()) out.codes.push_back(c);
    ++out.keys;
  }
  return out;
}

}  // namespace zv
