// Stacking order of everything that floats over the page, lowest first. Dialogs sit above
// every layer but the loading overlay and the device chooser.
export const LAYER = {
  header: 20,
  social: 25,
  nav: 30,
  sheet: 40,
  notice: 90,
  dialog: 100,
  loading: 200,
  chooser: 300,
} as const;
