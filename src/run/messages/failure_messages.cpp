/*
 * Turns failures of a run, unusable file names, missing settings and rule problems into sentences
 * in the caller's language. The switches choose a Text for an enumerator, small helpers make the
 * pieces, and the public functions hand both to say, which fills the numbered placeholders.
 * failure_message is the main path: it tries the special cases in order and falls back to one
 * general sentence built from what_failed and reason. No state is kept between calls.
 */
#include "run/messages/failure_messages.h"

#include <cstdio>

#include "base/hex.h"
#include "base/utf8.h"
#include "run/reading/settings.h"
#include "run/reading/sources.h"

namespace henkan {

namespace {

// Text::reason_system_error doubles as the answer for a kind without words of its own, and reason
// tests for it. The other texts returned here hold no placeholders, so reason can say them without
// arguments.
Text reason_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::not_found:
      return Text::reason_not_found;
    case ErrorKind::access_denied:
      return Text::reason_access_denied;
    case ErrorKind::in_use:
      return Text::reason_in_use;
    case ErrorKind::locked:
      return Text::reason_locked;
    case ErrorKind::read_only:
      return Text::reason_read_only;
    case ErrorKind::name_too_long:
      return Text::reason_name_too_long;
    case ErrorKind::network_name_not_found:
      return Text::reason_network_name_not_found;
    case ErrorKind::is_directory:
      return Text::reason_is_directory;
    case ErrorKind::already_exists:
      return Text::reason_already_exists;
    case ErrorKind::no_space:
      return Text::reason_no_space;
    case ErrorKind::too_big:
      return Text::reason_too_big;
    case ErrorKind::bad_name:
      return Text::reason_bad_name;
    case ErrorKind::invalid_name:
      return Text::reason_invalid_name;
    case ErrorKind::not_a_file:
      return Text::reason_not_a_file;
    case ErrorKind::device_name:
      return Text::reason_device_name;
    case ErrorKind::link_loop:
      return Text::reason_link_loop;
    case ErrorKind::out_of_memory:
      return Text::reason_out_of_memory;
    // For a step with a source, failure_message gives conversion problems, not_a_text_file and
    // changed_while_converting sentences of their own before it asks for a reason. Reached from
    // another step, they are told as a system error with its number.
    case ErrorKind::no_shift_jis_form:
    case ErrorKind::not_text:
    case ErrorKind::supplementary_kanji:
    case ErrorKind::not_a_text_file:
    case ErrorKind::encoding_changed:  // never reported: the text is read again
    case ErrorKind::changed_while_converting:
    case ErrorKind::other:
      break;
  }
  return Text::reason_system_error;
}

// Named by the program where it knows the error; otherwise the system's
// number and its own words.
std::string reason(Language language, const IoError& error) {
  Text text = reason_text(error.kind);
  // reason_system_error cannot be said like this: its pattern holds {1} and {2}, which would trip
  // the assertion in say.
  if (text != Text::reason_system_error) {
    return say(language, text);
  }
  std::string system_text = platform::system_error_text(error.code);
  // Without words from the system, the pattern that ends after the number is used: code 31 reads
  // "system error 31", with no colon left hanging.
  return system_text.empty() ? say(language, Text::reason_system_error_without_text, {number(error.code)})
                             : say(language, Text::reason_system_error, {number(error.code), system_text});
}

// Each Text returned here takes the path as {1} and the reason as {2}, which lets failure_message
// fill whichever it gets with one call. A text added here has to keep to that order.
Text what_failed(FailedStep step) {
  switch (step) {
    case FailedStep::read_settings:
      return Text::cannot_read_settings;
    case FailedStep::read_header_template:
      return Text::cannot_read_header;
    case FailedStep::read_footer_template:
      return Text::cannot_read_footer;
    case FailedStep::read_rules:
      return Text::cannot_read_rules;
    case FailedStep::read_index_template:
      return Text::cannot_read_index;
    case FailedStep::create_output_folder:
      return Text::cannot_create_output_folder;
    case FailedStep::write_output:
      return Text::output_not_written_because;
    case FailedStep::read_input:
    // Listed to keep the switch complete; failure_message answers same_output before it calls
    // this.
    case FailedStep::same_output:
      break;
  }
  return Text::cannot_read_input;
}

// Gives a noun phrase, not a sentence: conversion_problem puts it into {1}, before the path.
Text kind_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::settings:
      return Text::the_settings_file;
    case SourceKind::header_template:
      return Text::the_header_template;
    case SourceKind::footer_template:
      return Text::the_footer_template;
    case SourceKind::rules:
      return Text::the_rules_file;
    case SourceKind::index_template:
      return Text::the_index_template;
    case SourceKind::input:
      break;
  }
  return Text::the_input;
}

// Characters of a settings line or key, one after the other; a blank,
// which would show as nothing at all, by name.
std::string characters_shown(Language language, const std::vector<std::string>& characters) {
  std::string text;
  for (const std::string& character : characters) {
    // 0x81 0x40 is the full-width space of Shift-JIS and gets the same word as the ASCII one. An
    // empty list gives an empty string, which missing_setting_message takes as nothing on that
    // side.
    text += character == " " || character == "\x81\x40" ? say(language, Text::a_blank) : shown(character);
  }
  return text;
}

// At least four digits, more where the value needs them: 0x5C gives U+005C, 0x1F600 gives U+1F600.
std::string code_point(std::uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Bytes as hexadecimal pairs: one, or two where the value needs them, in
// the order the file holds them (a UTF-16 LE unit low byte first).
std::string bytes_shown(std::uint32_t value, std::optional<SavedEncoding> saved) {
  const std::string high = hex_pair(static_cast<unsigned char>(value >> 8));
  const std::string low = hex_pair(static_cast<unsigned char>(value & 0xFF));
  // A value that fits one byte is shown as one byte whatever the encoding, so this comes before
  // the tests for wider units.
  if (value <= 0xFF) {
    return low;
  }
  // Three bytes packed into one number: 0x8FB0A1 gives 8F B0 A1. UTF-32 values can exceed 0xFFFF
  // too but are shown with four bytes below, hence the two exclusions.
  if (value > 0xFFFF && saved != SavedEncoding::utf32le && saved != SavedEncoding::utf32be) {
    return hex_pair(static_cast<unsigned char>(value >> 16)) + " " + high + " " + low;  // EUC-JP's 8F and a pair
  }
  if (saved == SavedEncoding::utf32le || saved == SavedEncoding::utf32be) {
    // A unit of four bytes, in the order the file holds them.
    std::string bytes[4];
    for (int k = 0; k < 4; ++k) {
      // bytes[0] is the highest byte: k = 0 shifts by 24, k = 3 by 0. For 0xD800 the four are 00
      // 00 D8 00, which UTF-32 LE shows reversed as 00 D8 00 00.
      bytes[k] = hex_pair(static_cast<unsigned char>(value >> (8 * (3 - k))));
    }
    return saved == SavedEncoding::utf32le ? bytes[3] + " " + bytes[2] + " " + bytes[1] + " " + bytes[0]
                                           : bytes[0] + " " + bytes[1] + " " + bytes[2] + " " + bytes[3];
  }
  // 0xD800 reads 00 D8 for UTF-16 LE and D8 00 otherwise. An empty `saved` equals no encoding, so
  // it too gives the high byte first.
  return saved == SavedEncoding::utf16le ? low + " " + high : high + " " + low;
}

std::string encoding_name(std::optional<SavedEncoding> saved) {
  // Where no encoding is noted, the name given is Shift-JIS. The names are the same in both
  // languages and so do not come from the catalog.
  switch (saved.value_or(SavedEncoding::shift_jis)) {
    case SavedEncoding::shift_jis:
      return "Shift-JIS";
    case SavedEncoding::utf8:
      return "UTF-8";
    case SavedEncoding::iso2022jp:
      return "ISO-2022-JP";
    case SavedEncoding::euc_jp:
      return "EUC-JP";
    // With the order of their bytes, which the bytes named are given in.
    case SavedEncoding::utf32le:
      return "UTF-32 LE";
    case SavedEncoding::utf32be:
      return "UTF-32 BE";
    case SavedEncoding::utf16le:
      return "UTF-16 LE";
    case SavedEncoding::utf16be:
      break;
  }
  return "UTF-16 BE";
}

bool is_conversion_problem(const IoError& error) {
  return error.kind == ErrorKind::no_shift_jis_form || error.kind == ErrorKind::not_text ||
         error.kind == ErrorKind::supplementary_kanji;
}

// Which character, or bytes, on which line, and what to do.
std::string conversion_problem(Language language, const Failure& failure, SourceKind kind) {
  const std::string kind_text = say(language, kind_name(kind));
  const std::string path = shown(failure.path);
  const std::string line = number(failure.error.line);
  // What `code` holds depends on the kind: the bytes packed into a number for supplementary_kanji
  // and not_text, a Unicode code point for no_shift_jis_form. Both byte cases therefore have to
  // return before utf8::of is reached.
  const auto value = static_cast<std::uint32_t>(failure.error.code);
  if (failure.error.kind == ErrorKind::supplementary_kanji) {
    // Not the advice to write UTF-8: the text cannot be read at all.
    return say(language, Text::supplementary_kanji, {kind_text, path, line, bytes_shown(value, failure.saved_in)});
  }
  if (failure.error.kind == ErrorKind::not_text) {
    return say(language, Text::bytes_not_text,
               {kind_text, path, line, bytes_shown(value, failure.saved_in), encoding_name(failure.saved_in)});
  }
  const std::string character = utf8::of(value);
  // The settings are read as Shift-JIS, so the advice to set the mode to UTF-8 would not help
  // there and the text leaves it out.
  if (!row_of(kind).in_run_encoding) {
    return say(language, Text::character_without_shift_jis_form_in_settings,
               {kind_text, path, line, character, code_point(value)});
  }
  const std::string mode_key = shown(setting_keys[static_cast<std::size_t>(Setting::encoding)]);
  return say(language, Text::character_without_shift_jis_form,
             {kind_text, path, line, character, code_point(value), mode_key});
}

}  // namespace

// Shift-JIS text goes through here before it enters a message; what utf8::of, number and say
// return goes in as it is.
std::string shown(std::string_view sjis) { return platform::display_name(sjis); }

// In an argument list of say, which takes views, the returned temporary lives until the call is
// over, and say copies what it uses.
std::string number(std::uint64_t n) { return std::to_string(n); }

std::string not_written(Language language, const Failure& failure) {
  if (failure.not_written.empty()) {
    return "";
  }
  // more_not_written counts the outputs beyond the one named: 2 stands for three outputs in all.
  if (failure.more_not_written == 0) {
    return say(language, Text::and_output_not_written, {shown(failure.not_written)});
  }
  return say(language, Text::and_outputs_not_written,
             {shown(failure.not_written), number(failure.more_not_written)});
}

// The tests run from the particular to the general, and the first that fits returns. The last line
// gives, for example, "cannot read the input a.txt: permission denied; the output file a.html was
// neither created nor changed", where not_written adds the part from the semicolon on.
std::string failure_message(Language language, const Failure& failure) {
  if (failure.step == FailedStep::same_output) {
    // Renaming one of them helps only where they are two files.
    if (failure.given_twice) {
      return say(language, Text::same_output_given_twice, {shown(failure.path)});
    }
    // Here failure.not_written names the contested output for {2}, so no tail from not_written()
    // follows.
    return say(language, Text::same_output,
               {shown(failure.path), shown(failure.not_written), shown(failure.earlier_input)});
  }
  if (failure.step == FailedStep::write_output && failure.of_index && failure.error.kind == ErrorKind::out_of_memory) {
    return say(language, Text::not_enough_memory_for_index, {shown(failure.path)});
  }
  // Has to stand before the general sentence, which would give in_use its plain reason. Write
  // errors without a case of their own go on to that sentence.
  if (failure.step == FailedStep::write_output && failure.error.kind == ErrorKind::in_use) {
    return say(language, Text::output_held_by_another_program, {shown(failure.path)});
  }
  // Each test below checks this first, which also makes *source valid in the call of
  // conversion_problem.
  std::optional<SourceKind> source = source_kind_of(failure.step);
  if (source && failure.error.kind == ErrorKind::changed_while_converting) {
    return say(language, Text::input_changed_while_converting, {shown(failure.path)}) +
           not_written(language, failure);
  }
  if (source && failure.error.kind == ErrorKind::not_a_text_file) {
    return say(language, Text::not_a_text_file, {shown(failure.path)});
  }
  if (source && is_conversion_problem(failure.error)) {
    return conversion_problem(language, failure, *source) + not_written(language, failure);
  }
  if (source && failure.error.kind == ErrorKind::out_of_memory) {
    // A line_size of 0 means there is no line to mention; otherwise the size is told as a lower
    // bound.
    std::string said = failure.line_size == 0
                           ? say(language, Text::not_enough_memory_for, {shown(failure.path)})
                           : say(language, Text::not_enough_memory_for_line,
                                 {shown(failure.path), number(failure.line_size)});
    return said + not_written(language, failure);
  }
  return say(language, what_failed(failure.step), {shown(failure.path), reason(language, failure.error)}) +
         not_written(language, failure);
}

std::string name_fault_message(Language language, std::string_view shown_name, const platform::NameFault& fault) {
  // With no character to name, the bytes are quoted instead. `shown_name` is already in display
  // form and must not go through shown again.
  if (fault.character.empty()) {
    return say(language, Text::skip_name_not_utf8, {shown_name, fault.bytes});
  }
  // Shift-JIS has the byte, but names use it as their separator.
  if (fault.code_point == '\\') {
    return say(language, Text::skip_name_with_backslash, {shown_name});
  }
  return say(language, Text::skip_name_not_convertible, {shown_name, fault.character, code_point(fault.code_point)});
}

std::string missing_setting_message(Language language, const std::string& settings_path, std::string_view key,
                                    const std::optional<NearMiss>& near_miss) {
  std::string said = say(language, Text::setting_missing, {shown(settings_path), shown(key)});
  if (!near_miss) {
    return said;
  }
  const Difference& difference = near_miss->difference;
  std::string line_has = characters_shown(language, difference.line_has);
  std::string key_has = characters_shown(language, difference.key_has);
  // The empty side decides the wording: nothing in the line gives "blank missing", nothing in the
  // key gives "an extra blank", and with both filled the line's characters come first, as in "a,
  // not b".
  std::string differing = line_has.empty()  ? say(language, Text::near_miss_lacks, {key_has})
                          : key_has.empty() ? say(language, Text::near_miss_adds, {line_has})
                                            : say(language, Text::near_miss_instead_of, {line_has, key_has});
  // The key is passed as the third argument for the Japanese pattern; the English one has no {3}.
  return said + say(language, Text::setting_near_miss,
                    {number(near_miss->line), shown(near_miss->text), shown(key), differing});
}

std::string rule_problem_message(Language language, const RuleProblem& problem) {
  // The patterns for no_pattern and no_replacement have no placeholder; they are handed the number
  // all the same, and say leaves it out.
  std::string rule = number(problem.rule_number);
  switch (problem.kind) {
    case RuleProblem::Kind::no_pattern:
      return say(language, Text::rule_without_pattern, {rule});
    case RuleProblem::Kind::blank_after_marker:
      return say(language, Text::rule_marker_with_blank, {shown(problem.text)});
    case RuleProblem::Kind::empty_pattern:
      return say(language, Text::rule_with_empty_pattern, {rule});
    case RuleProblem::Kind::pattern_twice:
      return say(language, Text::rule_pattern_twice,
                 {rule, number(problem.earlier_line), number(problem.line_number)});
    case RuleProblem::Kind::replacement_twice:
      return say(language, Text::rule_replacement_twice,
                 {rule, number(problem.earlier_line), number(problem.line_number)});
    case RuleProblem::Kind::not_ended:
      return say(language, Text::rule_not_ended, {rule});
    case RuleProblem::Kind::no_replacement:
      break;
  }
  return say(language, Text::rule_without_replacement, {rule});
}

}  // namespace henkan
