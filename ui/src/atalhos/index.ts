export { ATALHOS, atalhoDaPosicao } from "./atalhos";
export { DialogoAtalhos } from "./DialogoAtalhos";
export { useDialogoAtalhos } from "./useDialogoAtalhos";
