// ESLint's settings for the page's script: ESLint's recommended rules, a few
// of the house's, and no file over 250 lines. The loader is an ordinary
// script, the service worker a worker's script, the rest ES modules. Run by
// ctest (kalvendo_web_lint) from the copy in the build tree, beside the
// packages that tools/setup.sh installs there with npm ci.
import js from '@eslint/js';
import globals from 'globals';

const house = {
  'eqeqeq': 'error',
  'max-lines': ['error', {max: 250}],
  'no-var': 'error',
  'prefer-const': 'error',
  'no-implicit-globals': 'error',
  'strict': ['error', 'global'],
};

export default [
  {ignores: ['node_modules/**', 'eslint.config.mjs']},
  {
    files: ['**/*.js'],
    ...js.configs.recommended,
    languageOptions: {ecmaVersion: 2022, sourceType: 'module', globals: globals.browser},
    rules: {...js.configs.recommended.rules, ...house},
  },
  {
    files: ['kalvendo-load.js'],
    languageOptions: {sourceType: 'script'},
  },
  {
    files: ['kalvendo-sw.js.in'],
    ...js.configs.recommended,
    languageOptions: {ecmaVersion: 2022, sourceType: 'script', globals: globals.serviceworker},
    rules: {...js.configs.recommended.rules, ...house},
  },
];
