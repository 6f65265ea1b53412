Attribute VB_Name = "Quorvanta"
' Quorvanta for spreadsheet macros (VBA 7, 64-bit Office).
'
' Put Quorvanta.dll on the DLL search path, or write its full path in
' place of "Quorvanta.dll" below.  Doubles are passed by value to alnorm
' and bivnor; fastbivnor takes all four arguments by reference and stores
' the probability in its last one.  Long is VBA's 32-bit integer, the size
' of the tail selector.  bivnor returns -1 when |r| > 1.
Option Explicit

Public Declare PtrSafe Function alnorm Lib "Quorvanta.dll" _
    (ByVal x As Double, ByVal upper As Long) As Double

Public Declare PtrSafe Function bivnor Lib "Quorvanta.dll" _
    (ByVal h As Double, ByVal k As Double, ByVal r As Double) As Double

Public Declare PtrSafe Function fastbivnor Lib "Quorvanta.dll" _
    (ByRef h As Double, ByRef k As Double, ByRef r As Double, ByRef result As Double) As Double

' The same functions bound by ordinal.
Public Declare PtrSafe Function bivnor_by_ordinal Lib "Quorvanta.dll" Alias "#2" _
    (ByVal h As Double, ByVal k As Double, ByVal r As Double) As Double

' A worksheet function: =BIVARIATE_NORMAL(A1, B1, C1)
Public Function BIVARIATE_NORMAL(ByVal h As Double, ByVal k As Double, ByVal r As Double) As Variant
    Dim p As Double
    p = bivnor(h, k, r)
    If p < 0 Then
        BIVARIATE_NORMAL = CVErr(xlErrNum)   ' |r| > 1
    Else
        BIVARIATE_NORMAL = p
    End If
End Function
