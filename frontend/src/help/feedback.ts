import { failureText, submitFeedback } from "../api/commands";

/** The text that is sent: the user's message without surrounding blanks and line breaks. */
export function feedbackText(message: string): string {
  return message.trim();
}

export function canSendFeedback(message: string, sending: boolean): boolean {
  return !sending && feedbackText(message) !== "";
}

/** Sends the report; answers null when it was taken, else the text to show above the field. */
export async function sendFeedback(message: string): Promise<string | null> {
  try {
    await submitFeedback(feedbackText(message));
    return null;
  } catch (err) {
    return failureText(err, "送信に失敗しました");
  }
}
