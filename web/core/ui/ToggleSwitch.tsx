interface ToggleSwitchProps {
  on: boolean;
  label: string;
  disabled?: boolean;
  onToggle: () => void;
}

export function ToggleSwitch({ on, label, disabled = false, onToggle }: ToggleSwitchProps) {
  return (
    <button
      type="button"
      className={`toggle-switch${on ? ' is-on' : ''}`}
      aria-label={label}
      aria-pressed={on}
      disabled={disabled}
      onClick={onToggle}
    >
      <span className="toggle-switch-thumb" aria-hidden="true" />
    </button>
  );
}
