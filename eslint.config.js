// ESLint for the page's JavaScript and its tests and benchmarks: the
// recommended rules, with the globals of where each runs.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["build/**", "node_modules/**"] },
  js.configs.recommended,
  {
    files: ["web/page/**/*.js"],
    languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: globals.browser },
  },
  {
    files: [
      "web/page/build.mjs",
      "tests/**/*.mjs",
      "bench/**/*.mjs",
      "scripts/**/*.mjs",
      "eslint.config.js",
    ],
    languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: { ...globals.node } },
  },
  {
    // Functions of the tests and benchmarks that run in the page.
    files: ["tests/**/*.mjs", "bench/**/*.mjs"],
    languageOptions: { globals: { ...globals.browser, axe: "readonly" } },
  },
];
