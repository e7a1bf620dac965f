import { Component, type ErrorInfo, type ReactNode } from "react";
import styles from "./ErrorScreen.module.css";

interface ErrorScreenProps {
  children: ReactNode;
  /** Reloads the page; by default `location.reload()`. */
  reload?: () => void;
}

interface ErrorScreenState {
  error: Error | null;
}

// Guards the whole interface: when drawing fails the window shows the failure and a way to
// start again; the failure also goes to the developer console.
export class ErrorScreen extends Component<ErrorScreenProps, ErrorScreenState> {
  state: ErrorScreenState = { error: null };

  static getDerivedStateFromError(error: unknown): ErrorScreenState {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("interface failed to draw:", error, info.componentStack);
  }

  private readonly onReload = () => {
    this.setState({ error: null });
    (this.props.reload ?? (() => window.location.reload()))();
  };

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className={styles.screen} role="alert">
        <h1 className={styles.heading}>Something went wrong</h1>
        <p className={styles.message}>{error.message}</p>
        <button type="button" className={styles.reload} onClick={this.onReload}>
          Reload
        </button>
      </div>
    );
  }
}
