// The browser helper's files and these tests, checked for undefined names, unused variables and
// the like: plain JavaScript without a build step has no compiler to catch them.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["build*/**", "node_modules/**"] },
  js.configs.recommended,
  {
    files: ["extension/**/*.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: { ...globals.browser, ...globals.webextensions },
    },
  },
  {
    files: ["tests/extension/**/*.mjs"],
    // Some of their functions run in the browser (page.evaluate, the helper's worker).
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "module",
      globals: { ...globals.node, ...globals.browser, chrome: "readonly" },
    },
  },
];
