import { describe, expect, test } from "vitest";
import { escapeDollarDigits, preprocessMarkdown } from "./preprocess";

describe("escapeDollarDigits", () => {
  test.each([
    ["amounts in one line stay plain", "from $5 to $10", "from \\$5 to \\$10"],
    ["a dollar before a letter still opens math", "$x$ costs $3", "$x$ costs \\$3"],
    ["the end of the text counts as a blank", "costs $", "costs $"],
    ["a dollar before a space is untouched", "$ 5", "$ 5"],
    ["an escaped dollar is not escaped twice", "\\$5", "\\$5"],
    ["an escaped backslash still gets the dollar escaped", "\\\\$5", "\\\\\\$5"],
    ["every digit counts", "$0 $9", "\\$0 \\$9"],
  ])("%s", (_name, input, expected) => {
    expect(escapeDollarDigits(input)).toBe(expected);
  });
});

describe("preprocessMarkdown", () => {
  test.each([
    // dollar amounts
    ["amounts become escaped", "pay $5 now", "pay \\$5 now"],
    ["a dollar as the last character stays", "pay $", "pay $"],
    // bracket delimiters
    ["\\( \\) becomes inline math", "so \\(a+b\\) holds", "so $a+b$ holds"],
    ["\\[ \\] becomes display math", "\\[x\\]", "$$x$$"],
    ["display math may span lines", "\\[\na\n\nb\n\\]", "$$\na\n\nb\n$$"],
    ["inline math stays on one line", "\\(a\nb\\)", "\\(a\nb\\)"],
    ["an empty inline pair is left as typed", "\\(\\)", "\\(\\)"],
    ["an empty display pair is left as typed", "\\[\\] and \\[x\\]", "\\[\\] and $$x$$"],
    ["display math ending in a backslash is left", "\\[a\\\\]", "\\[a\\\\]"],
    ["the first closing delimiter ends the pair", "\\(a\\) and \\(b\\)", "$a$ and $b$"],
    ["an unmatched opener is left as typed", "\\( never closed", "\\( never closed"],
    ["amounts inside math are escaped too", "\\(x = $5\\)", "$x = \\$5$"],
    // code is kept literal
    ["a code span is kept", "`\\(a\\)` and \\(a\\)", "`\\(a\\)` and $a$"],
    ["dollars in a code span are kept", "run `echo $1`", "run `echo $1`"],
    ["a code span ends at the line", "`a\n\\(b\\)`", "`a\n$b$`"],
    ["a fenced block is kept", "```sh\necho $1 \\(x\\)\n```\n$2", "```sh\necho $1 \\(x\\)\n```\n\\$2"],
    ["an unclosed fence runs to the end", "```py\nprint('$5')\n\\[y\\]", "```py\nprint('$5')\n\\[y\\]"],
    ["a tilde fence is kept", "~~~\n$5\n~~~\n$5", "~~~\n$5\n~~~\n\\$5"],
    ["tildes inside a line are not a fence", "a ~~~ $5", "a ~~~ \\$5"],
    ["math wins over a code span inside it", "\\(`x`\\)", "$`x`$"],
    ["a lone backtick is plain text", "a ` b $5", "a ` b \\$5"],
  ])("%s", (_name, input, expected) => {
    expect(preprocessMarkdown(input)).toBe(expected);
  });
});
