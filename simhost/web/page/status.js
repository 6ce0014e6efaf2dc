// The line under the drawing, and the host's messages in their panel.
const status = document.getElementById('status');
const log = document.getElementById('log');

export function say(text) {
  status.textContent = text;
}

export function appendLog(text) {
  log.textContent = (log.textContent + text).split('\n').slice(-200).join('\n');
}

export function clearLog() {
  log.textContent = '';
}

// An error: in the status line, and kept among the messages.
export function showError(message) {
  appendLog(message + '\n');
  say(message);
}
