import styles from "./Pane.module.css";

// This build knows no backend: Social cannot do anything until both settings are given.
export function NotConfiguredPane() {
  return (
    <section className={styles.card} aria-labelledby="social-not-configured">
      <h2 id="social-not-configured" className={styles.title}>
        Not configured
      </h2>
      <p className={styles.body}>
        Social needs two settings this copy of the app doesn't have: the backend's base URL and its
        anonymous key. Add both (in the build settings, or as TROVIK_BACKEND_URL and
        TROVIK_BACKEND_ANON_KEY) and restart the app.
      </p>
    </section>
  );
}
