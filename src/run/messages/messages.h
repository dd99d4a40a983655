// Every text the program shows, in English and Japanese, in one catalog.
//
// A message is a template whose {1}, {2} and {3} are filled with its
// arguments (names, numbers, other messages). Messages are UTF-8 from the
// catalog to the terminal, which alone turns them into what its stream
// takes.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace henkan {

using platform::Language;

enum class Text {
  // What could not be done, with a path and a reason.
  cannot_read_settings,
  cannot_read_header,
  cannot_read_footer,
  cannot_read_rules,
  cannot_read_index,
  cannot_read_input,
  cannot_create_output_folder,
  output_not_written_because,
  output_held_by_another_program,
  // Said after a failure that cost an output, or it and more after it.
  and_output_not_written,
  and_outputs_not_written,
  // Reasons.
  reason_not_found,
  reason_access_denied,
  reason_in_use,
  reason_locked,
  reason_read_only,
  reason_name_too_long,
  reason_network_name_not_found,
  reason_is_directory,
  reason_already_exists,
  reason_no_space,
  reason_too_big,
  reason_bad_name,
  reason_invalid_name,
  reason_not_a_file,
  reason_device_name,
  reason_link_loop,
  reason_out_of_memory,
  reason_system_error,
  reason_system_error_without_text,
  // The kinds of file, for the encoding messages.
  the_settings_file,
  the_header_template,
  the_footer_template,
  the_rules_file,
  the_index_template,
  the_input,
  // Text that cannot be converted into the run's encoding.
  character_without_shift_jis_form,
  character_without_shift_jis_form_in_settings,
  bytes_not_text,
  supplementary_kanji,
  not_a_text_file,
  // Inputs left out, and why.
  same_output,
  same_output_given_twice,
  skip_name_not_convertible,
  skip_name_not_utf8,
  skip_name_with_backslash,
  folder_without_text_files,
  no_files_to_convert,
  no_files_match,
  program_name_not_convertible,
  names_not_convertible_here,
  not_enough_memory_for,
  not_enough_memory_for_line,
  not_enough_memory_for_rules,
  not_enough_memory_for_index,
  run_stopped_out_of_memory,
  run_stopped_by_system,
  // The settings and rules files' contents.
  setting_missing,
  setting_near_miss,
  near_miss_instead_of,
  near_miss_lacks,
  near_miss_adds,
  a_blank,
  setting_encoding_unknown,
  optional_setting_near_miss,
  setting_value_unknown,
  words_or,
  link_marker_unknown,
  rules_file_problem,
  rule_without_pattern,
  rule_marker_with_blank,
  rule_with_empty_pattern,
  rule_without_replacement,
  rule_pattern_twice,
  rule_replacement_twice,
  rule_not_ended,
  // The output folder.
  output_would_overwrite,
  output_folder_not_a_folder,
  // The index page.
  index_taken_by_page,
  index_is_a_link_to_page,
  index_would_replace_a_file,
  input_changed_while_converting,
  index_template_problem,
  index_without_section,
  index_second_opening,
  index_closing_outside,
  index_left_open,
  index_folders_second_opening,
  index_folders_closing_outside,
  index_folders_left_open,
  index_sections_nested,
  index_without_folder_section,
  two_trees_in_one_output_folder,
  // What a run started from Explorer shows before its window closes.
  // A command line the program cannot take.
  no_such_option,
  settings_file_not_given,
  settings_option_not_first,
  // What a run in a window of its own is doing.
  status_checking,
  status_checking_files,
  progress_converting,
  summary_settings,
  summary_folder_of_inputs,
  summary_folder,
  summary_tree,
  summary_all_converted,
  summary_some_converted,
  summary_nothing_converted,
  summary_problems,
  summary_converted_with_companions,
  summary_page_of_gone_note,
  companion_notice,
  summary_index_not_a_web_page,
  press_a_key,
  enter_opens_output_folder,
  enter_opens_index,
  enter_opens_page,
  // What the program is and how it is used.
  usage,
  drop_files_onto_the_program,
  settings_file_not_found,
  version,
};

// The message in `language`, its placeholders filled with `arguments`.
std::string say(Language language, Text text, std::initializer_list<std::string_view> arguments = {});

// The catalog's text as it stands, placeholders and all, in UTF-8.
std::string_view catalog_text(Language language, Text text);

}  // namespace henkan
