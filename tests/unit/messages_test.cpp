// Every message, word for word, in both languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/messages/messages.h"

namespace henkan {
namespace {

// One message with sample arguments and the full text expected in each language. Both languages
// get the same arguments in the same order, so a row also fixes which argument goes to which
// place.
struct Row {
  Text text;
  // Numbers come as text, like 4000 or U+1F408, since the caller formats them before the message
  // is filled. The views point to string literals, which outlive the table.
  std::vector<std::string_view> arguments;
  std::string_view english;
  std::string_view japanese;
};

// The arguments are handed to say as a braced list, whose length is fixed where it is written,
// while a row holds a vector whose length is known only at run time. The switch on the size
// bridges the two, with one call written out for each count.
std::string said(Language language, const Row& row) {
  switch (row.arguments.size()) {
    case 0:
      // Messages without places, such as the reasons and the names of the kinds of file, are asked
      // for with no list at all.
      return say(language, row.text);
    case 1:
      return say(language, row.text, {row.arguments[0]});
    case 2:
      return say(language, row.text, {row.arguments[0], row.arguments[1]});
    case 3:
      return say(language, row.text, {row.arguments[0], row.arguments[1], row.arguments[2]});
    case 4:
      return say(language, row.text, {row.arguments[0], row.arguments[1], row.arguments[2], row.arguments[3]});
    case 5:
      return say(language, row.text,
                 {row.arguments[0], row.arguments[1], row.arguments[2], row.arguments[3], row.arguments[4]});
    // Reached with six arguments, the most a row here has (character_without_shift_jis_form). A
    // row with seven needs a case of its own, as this call passes on the first six.
    default:
      return say(language, row.text,
                 {row.arguments[0], row.arguments[1], row.arguments[2], row.arguments[3], row.arguments[4],
                  row.arguments[5]});
  }
}

// The two languages may place the arguments in a different order: for 2 and 3, English says 2 of 3
// files converted, while Japanese puts the 3 first. One may also leave an argument out, as the
// English setting_near_miss does with K, which the Japanese shows. Swapped arguments therefore
// have to be looked for in each language separately.
TEST(Messages, SayEachMessageInEnglishAndJapanese) {
  // Most arguments are single letters, so that the expected text shows where each one lands. Some
  // messages are only pieces to be joined to another: and_output_not_written begins with a
  // semicolon and a blank in English and with a full stop in Japanese, because it follows a
  // reason, and that punctuation is part of the text checked. The loop goes by these rows and not
  // by the members of Text, so a new message is checked once it has a row. The usage text has its
  // own test below.
  const Row rows[] = {
      {Text::cannot_read_settings, {"P", "R"}, "cannot read the settings file P: R", "設定ファイル P を読み込めません: R"},
      {Text::cannot_read_header, {"P", "R"}, "cannot read the header file P: R", "ヘッダーのファイル P を読み込めません: R"},
      {Text::cannot_read_footer, {"P", "R"}, "cannot read the footer file P: R", "フッターのファイル P を読み込めません: R"},
      {Text::cannot_read_rules, {"P", "R"}, "cannot read the rules file P: R", "ルールのファイル P を読み込めません: R"},
      {Text::cannot_read_input, {"P", "R"}, "cannot read the input P: R", "入力ファイル P を読み込めません: R"},
      {Text::cannot_create_output_folder, {"P", "R"}, "cannot create the output folder P: R",
       "出力フォルダー P を作れません: R"},
      {Text::output_not_written_because, {"P", "R"}, "could not write the output file P: R (the earlier output is as it was)",
       "出力ファイル P を書き込めませんでした: R（前の出力はそのままです）"},
      {Text::and_output_not_written, {"P"}, "; the output file P was neither created nor changed",
       "。出力ファイル P は作成・更新していません"},
      {Text::and_outputs_not_written, {"P", "2"},
       "; the output file P and 2 more due after it were neither created nor changed",
       "。出力ファイル P と、このあと書く予定だった 2 個の出力ファイルは作成・更新していません"},
      {Text::reason_not_found, {}, "no such file or folder", "ファイルまたはフォルダーが見つかりません"},
      {Text::reason_access_denied, {}, "permission denied", "アクセスが拒否されました"},
      {Text::reason_in_use, {}, "it is used by another program", "ほかのプログラムが使用中です"},
      {Text::reason_locked, {}, "another program has locked part of it", "ほかのプログラムがロックしています"},
      {Text::reason_read_only, {}, "it is read-only", "読み取り専用です"},
      {Text::reason_name_too_long, {}, "the path is too long", "パスが長すぎます"},
      {Text::reason_network_name_not_found, {}, "the network name was not found", "ネットワーク名が見つかりません"},
      {Text::reason_is_directory, {}, "it is a folder", "フォルダーです"},
      {Text::reason_already_exists, {}, "it already exists", "すでに存在します"},
      {Text::reason_no_space, {}, "not enough free space on the disk", "ディスクの空き領域が足りません"},
      {Text::reason_too_big, {}, "it would be larger than the system allows", "システムが許す大きさを超えます"},
      {Text::reason_bad_name, {}, "the name cannot be converted to or from Shift-JIS",
       "名前を Shift-JIS と相互に変換できません"},
      {Text::reason_invalid_name, {}, "the name holds a character file names may not hold",
       "ファイル名に使えない文字があります"},
      {Text::reason_not_a_file, {}, "it is not a regular file (a device or the like)",
       "通常のファイルではありません（デバイスなど）"},
      {Text::reason_out_of_memory, {}, "not enough memory", "メモリが足りません"},
      {Text::reason_system_error, {"5", "W"}, "system error 5: W", "システムエラー 5: W"},
      {Text::reason_system_error_without_text, {"5"}, "system error 5", "システムエラー 5"},
      {Text::the_settings_file, {}, "the settings file", "設定ファイル"},
      {Text::the_header_template, {}, "the header file", "ヘッダーのファイル"},
      {Text::the_footer_template, {}, "the footer file", "フッターのファイル"},
      {Text::the_rules_file, {}, "the rules file", "ルールのファイル"},
      {Text::the_input, {}, "the input", "入力ファイル"},
      {Text::character_without_shift_jis_form, {"K", "P", "3", "C", "U+1F408", "M"},
       "K P, line 3: C (U+1F408) has no Shift-JIS form; set M to UTF-8 in the settings file to write every character "
       "as it is",
       "K P の 3 行目の C（U+1F408）は Shift-JIS にない文字です。設定ファイルの M を UTF-8 "
       "にすると、すべての文字をそのまま書き出せます"},
      {Text::character_without_shift_jis_form_in_settings, {"K", "P", "3", "C", "U+1F408"},
       "K P, line 3: C (U+1F408) has no Shift-JIS form, in which the settings are read",
       "K P の 3 行目の C（U+1F408）は Shift-JIS にない文字です。設定は Shift-JIS で読み込まれます"},
      {Text::bytes_not_text, {"K", "P", "3", "85 40", "Shift-JIS"}, "K P, line 3: the bytes 85 40 are no Shift-JIS character",
       "K P の 3 行目のバイト 85 40 は Shift-JIS の文字ではありません"},
      {Text::not_a_text_file, {"I"}, "skipped I: not a text file (it holds a zero byte)",
       "I はスキップしました: テキストファイルではありません（値が 0 のバイトがあります）"},
      {Text::same_output, {"L", "O", "E"}, "skipped L: its output file name (O) would be that of E; rename one of them",
       "L はスキップしました: E と出力ファイル名（O）が同じになります。どちらかの名前を変えてください"},
      {Text::same_output_given_twice, {"L"}, "skipped L: it was given twice", "L はスキップしました: 2 回指定されています"},
      {Text::skip_name_not_convertible, {"Café.txt", "é", "U+00E9"},
       "skipped Café.txt: the é (U+00E9) in its name has no Shift-JIS form; rename it",
       "Café.txt はスキップしました: 名前の é（U+00E9）は Shift-JIS にない文字です。名前を変えてください"},
      {Text::skip_name_with_backslash, {"a\\b.txt"},
       "skipped a\\b.txt: its name holds a \\, which Windows takes for a separator; rename it",
       "a\\b.txt はスキップしました: 名前に Windows がフォルダーの区切りとする \\ があります。名前を変えてください"},
      {Text::skip_name_not_utf8, {"\\xE9.txt", "E9"},
       "skipped \\xE9.txt: the byte E9 in its name is no UTF-8 character; rename it",
       "\\xE9.txt はスキップしました: 名前のバイト E9 は UTF-8 の文字ではありません。名前を変えてください"},
      {Text::folder_without_text_files, {"F"}, "the folder F holds no .txt files", "フォルダー F に .txt のファイルがありません"},
      {Text::no_files_to_convert, {}, "no files to convert", "変換するファイルがありません"},
      {Text::no_files_match, {"P"}, "no files match P", "P に一致するファイルがありません"},
      {Text::program_name_not_convertible, {"N"},
       "the place of henkan, N, holds a character Shift-JIS cannot represent; move the henkan folder elsewhere "
       "(C:\\henkan, say)",
       "henkan のある場所 N に Shift-JIS で表せない文字があります。henkan のフォルダーを別の場所（例: C:\\henkan）"
       "に移してください"},
      {Text::names_not_convertible_here, {"CP932"},
       "this system cannot convert file names to Shift-JIS: its iconv has no CP932 converter",
       "このシステムではファイル名を Shift-JIS に変換できません: iconv に CP932 の変換がありません"},
      {Text::not_enough_memory_for, {"P"}, "not enough memory for P", "P を変換するためのメモリが足りません"},
      {Text::not_enough_memory_for_line, {"P", "9"}, "not enough memory for P (it holds a line of 9 bytes or more)",
       "P を変換するためのメモリが足りません（9 バイト以上の行があります）"},
      {Text::not_enough_memory_for_rules, {"P"}, "not enough memory to convert with the rules of P",
       "P のルールで変換するためのメモリが足りません"},
      {Text::setting_missing, {"P", "K"}, "the settings file P has no line \"K\"; write the key exactly as shown",
       "設定ファイル P に「K」の行がありません。キーは一字一句このとおりに書いてください"},
      {Text::setting_near_miss, {"5", "L", "K", "D"}, "; line 5, \"L\", differs from it (D)",
       "。5 行目の「L」は「K」（D）と違います"},
      {Text::near_miss_instead_of, {"「」", "｢｣"}, "「」, not ｢｣", "「」 ではなく ｢｣"},
      {Text::near_miss_lacks, {"@"}, "@ missing", "@ がありません"},
      {Text::near_miss_adds, {"blank"}, "an extra blank", "余分な blank"},
      {Text::a_blank, {}, "blank", "空白"},
      {Text::setting_encoding_unknown, {"P", "K", "V"}, "the settings file P sets K to V: it takes UTF-8 or Shift_JIS",
       "設定ファイル P の K が V になっています: UTF-8 か Shift_JIS を指定してください"},
      {Text::rules_file_problem, {"P", "3", "W"}, "the rules file P, line 3: W", "ルールのファイル P の 3 行目: W"},
      {Text::rule_without_pattern, {}, "there is no @BEFORE before this @END", "@END の前に @BEFORE がありません"},
      {Text::rule_marker_with_blank, {"@END "}, "\"@END \" marks no rule, as it has a blank after it",
       "「@END 」は、後ろに空白があるためルールの区切りになりません"},
      {Text::rule_with_empty_pattern, {"2"}, "rule 2 has empty text to replace", "ルール 2 の置き換える前の文字列が空です"},
      {Text::rule_without_replacement, {}, "there is no @AFTER before this @END", "@END の前に @AFTER がありません"},
      {Text::rule_pattern_twice, {"2", "4", "7"},
       "rule 2 sets its text to replace twice before its @END (@BEFORE on lines 4 and 7)",
       "ルール 2 の置き換える前の文字列が @END の前に 2 回指定されています（4 行目と 7 行目の @BEFORE）"},
      {Text::rule_replacement_twice, {"2", "4", "7"},
       "rule 2 sets its replacement text twice before its @END (@AFTER on lines 4 and 7)",
       "ルール 2 の置き換えた後の文字列が @END の前に 2 回指定されています（4 行目と 7 行目の @AFTER）"},
      {Text::rule_not_ended, {"2"}, "rule 2, begun here, has no @END before the file ends",
       "ここから始まるルール 2 が @END のないままファイルの終わりに達しています"},
      {Text::output_would_overwrite, {"O", "Q"},
       "the output file O would be the same file as Q, so nothing was converted; check @出力フォルダ and @拡張子 in the "
       "settings file",
       "出力ファイル O が Q と同じファイルになるため、変換を中止しました。設定ファイルの @出力フォルダ と @拡張子 "
       "を見直してください"},
      {Text::output_folder_not_a_folder, {"F", "; S"}, "cannot create the output folder F: a file or device of that name is there; S",
       "出力フォルダー F を作れません: 同じ名前のファイルかデバイスがあります; S"},
      {Text::no_such_option, {"--setting"}, "there is no option --setting", "--setting というオプションはありません"},
      {Text::settings_file_not_given, {}, "write the settings file after --settings",
       "--settings の後に設定ファイルを書いてください"},
      {Text::settings_option_not_first, {}, "--settings must come first, before the files",
       "--settings は、ファイルより前の最初に書いてください"},
      {Text::status_checking, {}, "checking the files…", "ファイルを確認しています…"},
      {Text::status_checking_files, {"4000"}, "checking the files (4000)…", "ファイルを確認しています…（4000 個）"},
      {Text::progress_converting, {"1332", "4000"}, "converting 1332 / 4000", "変換中 1332 / 4000"},
      {Text::summary_settings, {"S"}, "settings file: S", "設定ファイル: S"},
      {Text::summary_folder, {"F", "2"}, "F: 2 converted", "F: 2 個"},
      {Text::summary_all_converted, {"3"}, "every file converted (3)", "3 個のファイルをすべて変換しました"},
      {Text::summary_some_converted, {"2", "3"}, "2 of 3 files converted", "3 個中 2 個のファイルを変換しました"},
      {Text::summary_nothing_converted, {}, "no file was converted", "ファイルは 1 つも変換されませんでした"},
      {Text::summary_problems, {"4"}, "problems: 4; see the messages above",
       "問題が 4 件ありました。上のメッセージを確認してください。"},
      {Text::summary_folder_of_inputs, {"F"}, "folder: F", "フォルダー: F"},
      {Text::press_a_key, {}, "Press any key to close.", "何かキーを押すと閉じます。"},
      {Text::enter_opens_output_folder, {}, "Enter: open the output folder   any other key: close",
       "Enter キー: 出力フォルダーを開く　ほかのキー: 閉じる"},
      {Text::version, {"1.2.3"}, "henkan 1.2.3", "henkan 1.2.3"},
  };
  for (const Row& row : rows) {
    // Rows have no name, so the English catalogue text, with its places not yet filled, labels a
    // failure. It serves the Japanese check as well, and lasts until the end of this pass of the
    // loop.
    SCOPED_TRACE(std::string(catalog_text(Language::english, row.text)));
    // The comparison is exact, down to blanks and punctuation, so any change of wording in the
    // catalogue has to be made in the row too. A mismatch does not stop the loop: the other
    // language and the remaining rows are still checked.
    EXPECT_EQ(said(Language::english, row), row.english);
    EXPECT_EQ(said(Language::japanese, row), row.japanese);
  }
}

// The usage is matched in two parts, its first line and the sentence naming the settings file,
// rather than as a whole. The rest of the text can change without touching this test.
TEST(Messages, FillTheUsageWithTheSettingsFile) {
  std::string english = say(Language::english, Text::usage, {"S"});
  std::string japanese = say(Language::japanese, Text::usage, {"S"});
  // The line break is included, so the first line must end right there and nothing can be added to
  // it unnoticed. The whole text is printed on failure because starts_with itself yields only true
  // or false.
  EXPECT_TRUE(english.starts_with("Usage: henkan [--settings SETTINGS] FILE_OR_FOLDER...\n")) << english;
  // The argument S has to stand inside this sentence, which shows that the place was filled and
  // not left as it is in the catalogue. The sentence must also end its line.
  EXPECT_NE(english.find("The settings file is S.\n"), std::string::npos) << english;
  EXPECT_TRUE(japanese.starts_with("使い方: henkan [--settings 設定ファイル] ファイルまたはフォルダー...\n"))
      << japanese;
  EXPECT_NE(japanese.find("設定ファイルは S です。\n"), std::string::npos) << japanese;
}

// File names may hold braces, so text put into a place must not be searched for places again. Here
// the first argument is {2} and the second {1}, and both come out unchanged, in that order.
// Filling {1} and then {2} by replacing over the whole text would turn the first argument into the
// second and give {1} twice.
TEST(Messages, TakeArgumentsAsTheyStandEvenWithBraces) {
  EXPECT_EQ(say(Language::english, Text::cannot_read_input, {"{2}", "{1}"}), "cannot read the input {2}: {1}");
}

}  // namespace
}  // namespace henkan
