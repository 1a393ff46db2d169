// The lint of the page's script: ESLint's recommended rules, for a plain
// script in a browser, no modules. ESLint and its rules are the ones the
// bench's npm lock pins (bench/package-lock.json), found from there.
import { createRequire } from "node:module";

const require = createRequire(new URL("../../../bench/package.json", import.meta.url));
const js = require("@eslint/js");
const globals = require("globals");

export default [
  {
    files: ["**/*.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: globals.browser,
    },
    rules: {
      ...js.configs.recommended.rules,
      "no-var": "error",
      "prefer-const": "error",
      eqeqeq: "error",
      strict: ["error", "global"],
    },
  },
];
