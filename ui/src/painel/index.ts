export { VisaoEmpresa } from "./VisaoEmpresa";
