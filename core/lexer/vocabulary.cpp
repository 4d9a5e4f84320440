/*
 * Builds the constant tables that turn script text into signal, keyword and literal codes, and one
 * table that turns a signal back into text. Symbol spellings resolve through signal_map and
 * keywords through action_map. Words that stand for an operator or a fixed value go through
 * reserved_map, whose entries are functions that build a new token at each call. A word operator
 * and its symbol yield the same signal, so both get the same rank from signal_level_map.
 */
#include "lexer/vocabulary.h"

#include "lexer/lexer.h"
#include "quenscript/value.h"

namespace qx {

using S = signal_types;
using A = action_types;

// Runs from the real character to the letter written after a backslash, the opposite direction to
// escape_map: a newline gives 'n'. Quotes, '?' and the backslash map to themselves.
const flat_hash_map<char, char> token_value::escape_char = {
    {'\'', '\''}, {'"', '"'}, {'?', '?'}, {'\\', '\\'}, {'\a', 'a'}, {'\b', 'b'},
    {'\f', 'f'},  {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'},  {'\v', 'v'},
};

// "|" and ".." are listed although they are no operators: match returns S::error for them, whereas
// an unlisted spelling such as "=>" makes it throw. ".." is also the first two characters of
// "...".
const mapping<std::string, signal_types> lexer_type::signal_map = {
    {";", S::endline},     {"+", S::add},        {"+=", S::add_assign},  {"-", S::sub},
    {"-=", S::sub_assign}, {"*", S::mul},        {"*=", S::mul_assign},  {"/", S::div},
    {"/=", S::div_assign}, {"%", S::mod},        {"%=", S::mod_assign},  {"^", S::pow},
    {"^=", S::pow_assign}, {",", S::comma},      {".", S::dot},          {"<", S::less},
    {">", S::greater},     {"=", S::assign},     {":=", S::link},        {"==", S::equal},
    {"<=", S::less_equal}, {">=", S::greater_equal}, {"!=", S::not_equal}, {"&&", S::logic_and},
    {"||", S::logic_or},   {"!", S::logic_not},  {"++", S::increase},    {"--", S::decrease},
    {":", S::pair},        {"?", S::choice},     {"(", S::slb},          {")", S::srb},
    {"[", S::mlb},         {"]", S::mrb},        {"{", S::llb},          {"}", S::lrb},
    {"()", S::sb},         {"[]", S::mb},        {"{}", S::lb},          {"&", S::addr},
    {"->", S::arrow},      {"...", S::vargs},    {"|", S::error},        {"..", S::error},
};

// "struct" and "class" share one code, so nothing after this lookup can tell which word the script
// used.
const mapping<std::string, action_types> lexer_type::action_map = {
    {"import", A::kw_import},     {"as", A::kw_as},           {"package", A::kw_package},
    {"using", A::kw_using},       {"namespace", A::kw_namespace}, {"struct", A::kw_struct},
    {"class", A::kw_struct},      {"extends", A::kw_extends}, {"block", A::kw_block},
    {"end", A::kw_end},           {"var", A::kw_var},         {"link", A::kw_link},
    {"constant", A::kw_constant}, {"do", A::kw_do},           {"if", A::kw_if},
    {"else", A::kw_else},         {"switch", A::kw_switch},   {"case", A::kw_case},
    {"default", A::kw_default},   {"while", A::kw_while},     {"loop", A::kw_loop},
    {"until", A::kw_until},       {"for", A::kw_for},         {"foreach", A::kw_foreach},
    {"in", A::kw_in},             {"break", A::kw_break},     {"continue", A::kw_continue},
    {"function", A::kw_function}, {"override", A::kw_override}, {"return", A::kw_return},
    {"try", A::kw_try},           {"catch", A::kw_catch},     {"throw", A::kw_throw},
};

namespace {

// The signal is a template argument, so each instantiation is a function without parameters and
// all entries of reserved_map can share one pointer type.
template <signal_types s>
token_base* make_signal() {
    return new token_signal(s);
}

// The auto parameter lets one template serve constants of different types, here bool and
// constant_values.
template <class T, auto v>
token_base* make_constant_value() {
    return new token_value(qx_impl::any::make_constant<T>(v));
}

// Level 2 like true and false: a script must not be able to rewrite the literal.
// Over the shared null holder, as every copy of a null pointer is.
token_base* make_null() {
    return new token_value(qx_impl::any(qx_impl::any::new_record(null_holder, 2)));
}

}  // namespace

// The table holds functions, not finished tokens, so each use gets a token of its own. It also
// means null_holder is read only when make_null is called, not while this table is being
// initialised.
const mapping<std::string, lexer_type::token_factory> lexer_type::reserved_map = {
    {"and", make_signal<S::logic_and>},
    {"or", make_signal<S::logic_or>},
    {"not", make_signal<S::logic_not>},
    {"typeid", make_signal<S::type_id>},
    {"new", make_signal<S::new_object>},
    {"gcnew", make_signal<S::gcnew_object>},
    {"local", make_constant_value<constant_values, constant_values::local>},
    {"global", make_constant_value<constant_values, constant_values::global>},
    {"null", make_null},
    {"true", make_constant_value<bool, true>},
    {"false", make_constant_value<bool, false>},
};

const mapping<char32_t, char32_t> lexer_type::escape_map = {
    {U'a', 7},     {U'b', 8},       {U'f', 12},     {U'n', 10}, {U'r', 13}, {U't', 9},
    {U'v', 11},    {U'\\', U'\\'},  {U'\'', U'\''}, {U'"', U'"'}, {U'0', 0},
};

// A higher level binds tighter: mul has 11 and add 10, so 1+2*3 groups as 1+(2*3). Signals without
// an entry, such as the single brackets, minus, escape and bind, make match throw, so a caller
// that may meet one has to test with contains first.
const mapping<signal_types, std::int32_t> lexer_type::signal_level_map = {
    {S::add, 10},          {S::add_assign, 1},    {S::sub, 10},        {S::sub_assign, 1},
    {S::mul, 11},          {S::mul_assign, 1},    {S::div, 11},        {S::div_assign, 1},
    {S::mod, 12},          {S::mod_assign, 1},    {S::pow, 12},        {S::pow_assign, 1},
    {S::comma, 0},         {S::dot, 15},          {S::less, 9},        {S::greater, 9},
    {S::assign, 1},        {S::link, 1},          {S::equal, 9},       {S::less_equal, 9},
    {S::greater_equal, 9}, {S::not_equal, 9},     {S::logic_and, 7},   {S::logic_or, 6},
    {S::logic_not, 8},     {S::increase, 13},     {S::decrease, 13},   {S::pair, 4},
    {S::choice, 3},        {S::mb, 15},           {S::fcall, 15},      {S::access, 15},
    {S::type_id, 14},      {S::addr, 13},         {S::new_object, 14}, {S::gcnew_object, 14},
    {S::arrow, 15},        {S::lambda, 2},        {S::vardef, 20},     {S::varchk, 20},
    {S::varprt, 20},       {S::vargs, 20},
};

// These are exactly the signals of level 1 in signal_level_map; an operator added at that level
// needs a decision here as well.
const flat_hash_set<signal_types> lexer_type::signal_left_associative = {
    S::add_assign, S::sub_assign, S::mul_assign, S::div_assign,
    S::mod_assign, S::pow_assign, S::assign,     S::link,
};

// Holds single characters, and every character used in a signal_map key must be among them. A new
// operator with a new character therefore needs a change in both places.
const flat_hash_set<char32_t> lexer_type::signals = [] {
    flat_hash_set<char32_t> set;
    for (char c : std::string_view("+-*/%^,.><=&|!()[]{}:?;")) set.insert(static_cast<char32_t>(c));
    return set;
}();

const char* lexer_type::signal_dump_text(signal_types s) noexcept {
    // Indexed by the numeric value of the signal, so the order must follow signal_types exactly. A
    // surplus text fails to compile, but a lacking one leaves a null pointer at the end. Texts are
    // not unique: mul and escape both give "*", assign and bind both give "=", so a text cannot be
    // mapped back to its signal.
    static constexpr const char* texts[signal_count] = {
        "[endline]", "+",  "+=", "-",  "-=", "*",  "*=", "/",  "/=", "%",  "%=",
        "^",         "^=", ",",  ".",  "<",  ">",  "=",  ":=", "==", "<=", ">=",
        "!=",        "&&", "||", "!",  "++", "--", ":",  "?",  "(",  ")",  "[",
        "]",         "{",  "}",  "()", "[]", "{}", "[call]", "[access]", "typeid", "&",
        "new",       "gcnew", "->", "[lambda]", "*", "-", "[vardef]", "[varchk]", "[varprt]", "[vargs]",
        "=",         "[error]",
    };
    const auto i = static_cast<std::int32_t>(s);
    // A value outside 0 to 54 gives an empty text instead of reading past the array.
    return i >= 0 && i < signal_count ? texts[i] : "";
}

}  // namespace qx
