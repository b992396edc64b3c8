// A formula (TeX, as between "$" signs) as words to read aloud, in Chinese or English: the common
// commands and symbols (fractions, powers, roots, sub- and superscripts, Greek letters, relations,
// big operators) are said in words; layout, spacing and commands it does not know are left out,
// their arguments read as they stand.

export type ReadingLanguage = "zh" | "en";

type Words = Record<ReadingLanguage, string>;
const w = (en: string, zh: string): Words => ({ en, zh });

const GREEK: Record<string, Words> = {
  alpha: w("alpha", "阿尔法"), beta: w("beta", "贝塔"), gamma: w("gamma", "伽马"), delta: w("delta", "德尔塔"),
  epsilon: w("epsilon", "艾普西隆"), varepsilon: w("epsilon", "艾普西隆"), zeta: w("zeta", "泽塔"), eta: w("eta", "伊塔"),
  theta: w("theta", "西塔"), vartheta: w("theta", "西塔"), iota: w("iota", "约塔"), kappa: w("kappa", "卡帕"),
  lambda: w("lambda", "兰姆达"), mu: w("mu", "缪"), nu: w("nu", "纽"), xi: w("xi", "克西"), pi: w("pi", "派"),
  rho: w("rho", "柔"), sigma: w("sigma", "西格玛"), tau: w("tau", "陶"), upsilon: w("upsilon", "宇普西隆"),
  phi: w("phi", "斐"), varphi: w("phi", "斐"), chi: w("chi", "卡伊"), psi: w("psi", "普赛"), omega: w("omega", "欧米伽"),
};

const SYMBOLS: Record<string, Words> = {
  "+": w("plus", "加"), "-": w("minus", "减"), "=": w("equals", "等于"), "<": w("is less than", "小于"),
  ">": w("is greater than", "大于"), "/": w("over", "除以"), "*": w("times", "乘"), "!": w("factorial", "的阶乘"),
  times: w("times", "乘"), cdot: w("times", "乘"), div: w("divided by", "除以"), pm: w("plus or minus", "正负"),
  mp: w("minus or plus", "负正"), le: w("is less than or equal to", "小于等于"), leq: w("is less than or equal to", "小于等于"),
  ge: w("is greater than or equal to", "大于等于"), geq: w("is greater than or equal to", "大于等于"),
  ne: w("is not equal to", "不等于"), neq: w("is not equal to", "不等于"), approx: w("is approximately", "约等于"),
  equiv: w("is equivalent to", "恒等于"), infty: w("infinity", "无穷大"), to: w("tends to", "趋向于"),
  rightarrow: w("tends to", "趋向于"), Rightarrow: w("implies", "推出"), implies: w("implies", "推出"),
  iff: w("if and only if", "当且仅当"), in: w("in", "属于"), notin: w("not in", "不属于"), partial: w("partial", "偏"),
  nabla: w("nabla", "梯度"), cdots: w("and so on", "等等"), ldots: w("and so on", "等等"), dots: w("and so on", "等等"),
  angle: w("angle", "角"), perp: w("is perpendicular to", "垂直于"), parallel: w("is parallel to", "平行于"),
  circ: w("degrees", "度"), "%": w("percent", "百分号"),
  sin: w("sine", "正弦"), cos: w("cosine", "余弦"), tan: w("tangent", "正切"), log: w("log", "对数"),
  ln: w("natural log", "自然对数"), exp: w("exponential", "指数"), max: w("maximum", "最大值"), min: w("minimum", "最小值"),
};

// Big operators: their limits are read "from … to …".
const BIG: Record<string, Words> = {
  sum: w("the sum", "求和"), prod: w("the product", "连乘"), int: w("the integral", "积分"), oint: w("the integral", "积分"),
};

// Arguments read as plain text, not as formula.
const TEXT = new Set(["text", "textrm", "textbf", "textit", "mbox", "mathrm", "operatorname"]);
// Commands that only change layout or size: dropped, the next delimiter with \left and kin.
const DELIMITER_SIZES = new Set(["left", "right", "big", "Big", "bigg", "Bigg", "bigl", "bigr", "Bigl", "Bigr"]);
const FRACTIONS = new Set(["frac", "dfrac", "tfrac", "cfrac"]);

type Token = { kind: "command" | "char" | "number" | "letter" | "space"; text: string };

function tokenize(tex: string): Token[] {
  const tokens: Token[] = [];
  const pattern = /\\([a-zA-Z]+|.)|(\d+(?:\.\d+)?)|([a-zA-Z])|(\s+)|([\s\S])/gu;
  for (const m of tex.matchAll(pattern)) {
    if (m[1] !== undefined) tokens.push({ kind: "command", text: m[1] });
    else if (m[2] !== undefined) tokens.push({ kind: "number", text: m[2] });
    else if (m[3] !== undefined) tokens.push({ kind: "letter", text: m[3] });
    else if (m[4] !== undefined) tokens.push({ kind: "space", text: " " });
    else if (m[5] !== undefined) tokens.push({ kind: "char", text: m[5] });
  }
  return tokens;
}

const CJK = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/u;

/** Parts joined by spaces, except next to Chinese, which is written without them. */
function joinParts(parts: string[], language: ReadingLanguage): string {
  let out = "";
  for (const part of parts.map((p) => p.trim()).filter(Boolean)) {
    const glue = out && (language === "en" || !(CJK.test(out.at(-1)!) || CJK.test(part[0]))) ? " " : "";
    out += glue + part;
  }
  return out.replace(/ ,/g, ",");
}

class Reader {
  private at = 0;
  constructor(
    private readonly tokens: Token[],
    private readonly language: ReadingLanguage,
  ) {}

  done(): boolean {
    return this.at >= this.tokens.length;
  }

  /** Reads up to a closing brace (consumed) or the end. */
  sequence(): string {
    const parts: string[] = [];
    while (this.at < this.tokens.length) {
      const token = this.tokens[this.at];
      if (token.kind === "char" && token.text === "}") {
        this.at++;
        break;
      }
      if (token.kind === "char" && (token.text === "^" || token.text === "_")) {
        this.at++;
        const argument = this.argument();
        parts.push(token.text === "^" ? this.power(argument) : this.say(w(`sub ${argument}`, `下标${argument}`)));
        continue;
      }
      parts.push(this.atom());
    }
    return joinParts(parts, this.language);
  }

  private say(words: Words): string {
    return words[this.language];
  }

  private power(exponent: string): string {
    if (exponent === "2") return this.say(w("squared", "的平方"));
    if (exponent === "3") return this.say(w("cubed", "的立方"));
    if (exponent === this.say(SYMBOLS.circ)) return exponent;
    return this.say(w(`to the power of ${exponent}`, `的${exponent}次方`));
  }

  /** One argument: a braced group or a single token. */
  private argument(): string {
    while (this.tokens[this.at]?.kind === "space") this.at++;
    const token = this.tokens[this.at];
    if (!token) return "";
    if (token.kind === "char" && token.text === "{") {
      this.at++;
      return this.sequence();
    }
    return this.atom();
  }

  /** A braced group taken as it is written (for text inside a formula), without its commands. */
  private verbatim(): string {
    while (this.tokens[this.at]?.kind === "space") this.at++;
    if (this.tokens[this.at]?.text !== "{") return this.argument();
    let depth = 0;
    let text = "";
    do {
      const token = this.tokens[this.at++];
      if (token.kind === "char" && token.text === "{") depth++;
      else if (token.kind === "char" && token.text === "}") depth--;
      else if (token.kind !== "command") text += token.text;
    } while (depth > 0 && this.at < this.tokens.length);
    return text.trim();
  }

  /** The text of an optional [argument], if one follows. */
  private optional(): string | undefined {
    if (this.tokens[this.at]?.text !== "[") return undefined;
    const parts: string[] = [];
    this.at++;
    while (this.at < this.tokens.length && this.tokens[this.at].text !== "]") parts.push(this.atom());
    this.at++;
    return joinParts(parts, this.language);
  }

  private atom(): string {
    const token = this.tokens[this.at++];
    if (token.kind === "number" || token.kind === "letter") return token.text;
    if (token.kind === "space") return "";
    if (token.kind === "char") {
      if (token.text === "{") return this.sequence();
      if (token.text === "&" || token.text === ",") return ",";
      const symbol = SYMBOLS[token.text];
      // Brackets, bars and other punctuation are not read; other scripts are.
      return symbol ? this.say(symbol) : /[\p{L}\p{N}]/u.test(token.text) ? token.text : "";
    }
    return this.command(token.text);
  }

  private command(name: string): string {
    if (FRACTIONS.has(name)) {
      const top = this.argument();
      const bottom = this.argument();
      return this.say(w(`${top} over ${bottom}`, `${bottom}分之${top}`));
    }
    if (name === "sqrt") {
      const index = this.optional();
      const radicand = this.argument();
      if (!index) return this.say(w(`the square root of ${radicand}`, `根号${radicand}`));
      if (index === "3") return this.say(w(`the cube root of ${radicand}`, `三次根号${radicand}`));
      return this.say(w(`the ${index}-th root of ${radicand}`, `${index}次根号${radicand}`));
    }
    if (name in BIG) return this.big(BIG[name]);
    if (name === "lim") return this.limit();
    if (TEXT.has(name)) return this.verbatim();
    if (DELIMITER_SIZES.has(name)) {
      const next = this.tokens[this.at];
      if (next && (next.kind === "char" || next.kind === "command")) this.at++;
      return "";
    }
    if (name === "begin" || name === "end") {
      this.verbatim();
      return "";
    }
    if (name === "\\") return ",";
    const greek = GREEK[name] ?? GREEK[name.toLowerCase()];
    if (greek) return name[0] === name[0].toUpperCase() ? this.say(w(`capital ${greek.en}`, `大写${greek.zh}`)) : this.say(greek);
    const symbol = SYMBOLS[name];
    return symbol ? this.say(symbol) : "";
  }

  /** A big operator with its limits, if any: "the sum from i equals 1 to n". */
  private big(operator: Words): string {
    const limits = this.limits();
    const from = limits.below ? this.say(w(`from ${limits.below}`, `从${limits.below}`)) : "";
    const to = limits.above ? this.say(w(`to ${limits.above}`, `到${limits.above}`)) : "";
    return this.language === "en"
      ? joinParts([this.say(operator), from, to], "en")
      : joinParts([from, to, this.say(operator)], "zh");
  }

  /** "the limit as x tends to 0" or "x趋向于0时的极限". */
  private limit(): string {
    const { below } = this.limits();
    if (!below) return this.say(w("the limit", "极限"));
    return this.say(w(`the limit as ${below}`, `${below}时的极限`));
  }

  private limits(): { below?: string; above?: string } {
    const limits: { below?: string; above?: string } = {};
    for (;;) {
      while (this.tokens[this.at]?.kind === "space") this.at++;
      const token = this.tokens[this.at];
      if (token?.kind === "command" && (token.text === "limits" || token.text === "nolimits")) {
        this.at++;
      } else if (token?.kind === "char" && (token.text === "_" || token.text === "^")) {
        this.at++;
        limits[token.text === "_" ? "below" : "above"] = this.argument();
      } else {
        return limits;
      }
    }
  }
}

/** `tex` read out in `language`: words for what is known, nothing for layout. */
export function texToWords(tex: string, language: ReadingLanguage): string {
  const reader = new Reader(tokenize(tex), language);
  // A stray closing brace ends a sequence early: read on after it.
  let words = "";
  while (!reader.done()) words = joinParts([words, reader.sequence()], language);
  return words;
}
